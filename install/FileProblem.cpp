/*
 * Passes on the failure's text, if wanted, and returns false.
 */
#include "install/FileProblem.h"

bool FileProblem(std::string* fileProblem, const std::string& text)
{
    if (fileProblem != nullptr)
        *fileProblem = text;
    return false;
}
