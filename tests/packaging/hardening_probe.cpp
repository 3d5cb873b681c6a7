// Built with the project's flags and nothing else, so that what
// hardening-check finds in it comes from those flags: a buffer on the stack
// (the stack protector's canary) filled by a function that glibc checks when
// the length it is given is not known to fit (the fortified __fgets_chk).
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    char line[64];
    const int length = argc > 1 ? std::atoi(argv[1]) : static_cast<int>(sizeof line);
    if (std::fgets(line, length, stdin))
        std::fputs(line, stdout);
    return 0;
}
