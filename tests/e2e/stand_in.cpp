// Stands in for a browser, a terminal, an editor or an application in the end-to-end tests,
// so that no real one of the system is ever started there: it takes any arguments and waits
// until it is ended. After "--spawn" the rest of its command line is started as its child
// first, as a terminal starts a shell; after "--exec" the rest replaces it, as a compiled
// launcher becomes the program it starts; after "--double-fork" the rest is started by a
// child that quits at once, as a daemon leaves its grandchild to init.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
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
