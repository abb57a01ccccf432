#include "shell/Unit1.h"

void TForm1::InstallProduct() {}
