// Stand-in for the product's main program: it names itself and the project
// file it was given, which is how the file type association and the
// shortcuts can be seen to work, and then stays, as the real program stays
// open until the user closes it (here: until it is interrupted).
// ORLISTO_VERSION comes from the build.
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    std::printf("Orlisto %s (stand-in main program)\n", ORLISTO_VERSION);
    if (argc > 1)
        std::printf("project file: %s\n", argv[1]);
    else
        std::printf("no project file given\n");
    std::fflush(stdout);
    for (;;)
        pause();
}
