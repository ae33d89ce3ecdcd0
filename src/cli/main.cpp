#include <cstdio>
#include <cstring>

namespace {

void PrintUsage(std::FILE* to)
{
    std::fputs("Usage: quillora-cli COMMAND [OPTIONS] PATH ...\n"
               "Works on Quillora journals from the command line.\n"
               "\n"
               "Options:\n"
               "  --help      show this help\n"
               "  --version   show the program's version\n",
               to);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    const char* command = argv[1];
    if (std::strcmp(command, "--help") == 0 || std::strcmp(command, "-h") == 0 || std::strcmp(command, "help") == 0) {
        PrintUsage(stdout);
        return 0;
    }
    if (std::strcmp(command, "--version") == 0) {
        std::printf("quillora-cli %s\n", QUILLORA_VERSION_TEXT);
        return 0;
    }
    std::fprintf(stderr, "quillora-cli: unknown command '%s' (see 'quillora-cli --help')\n", command);
    return 2;
}
