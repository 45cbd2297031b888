// Stands in for a browser, a terminal, an editor or an application in the end-to-end tests,
// so that no real one of the system is ever started there: it takes any arguments and waits
// until it is ended. After "--spawn" the rest of its command line is started as its child
// first, as a terminal starts a shell; after "--exec" the rest replaces it, as a compiled
// launcher becomes the program it starts; after "--double-fork" the rest is started by a
// child that quits at once, as a daemon leaves its grandchild to init; "--delete-self" removes
// its own program file at once; "--through-loader LOADER" re-execs itself at once through the
// dynamic loader, without those two words.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

extern char** environ;

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--delete-self") == 0) unlink(argv[0]);
    }
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--through-loader") == 0) {
            std::vector<char*> words{argv[i + 1], argv[0]};
            for (int j = 1; j < argc; ++j) {
                if (j != i && j != i + 1) words.push_back(argv[j]);
            }
            words.push_back(nullptr);
            execv(argv[i + 1], words.data());
            return 127;
        }
        if (std::strcmp(argv[i], "--exec") == 0) {
            execv(argv[i + 1], argv + i + 1);
            return 127;
        }
        if (std::strcmp(argv[i], "--double-fork") == 0) {
            const pid_t child = fork();
            if (child == 0) {
                if (fork() == 0) {
                    execvp(argv[i + 1], argv + i + 1);
                    _exit(127);
                }
                _exit(0);
            }
            if (child > 0) waitpid(child, nullptr, 0);
            break;
        }
        if (std::strcmp(argv[i], "--spawn") != 0) continue;
        pid_t child = 0;
        if (posix_spawnp(&child, argv[i + 1], nullptr, nullptr, argv + i + 1, environ) != 0) return 1;
        break;
    }
    for (;;) pause();
}
