#pragma once

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// A copy of this program started with the one argument `mode`, its standard input and output on
// pipes; waited for when it goes. A benchmark whose every iteration needs a new process (nothing
// loaded, nothing cached) runs its timed part in one and reads the time back.
class ChildRun
{
  public:
    explicit ChildRun(const char* mode)
    {
        int in[2];
        int out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
        {
            std::perror("pipe2");
            std::exit(1);
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The copies made onto 0 and 1 stay open in the child; the pipes' own ends close.
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        std::string argument = mode;
        char* argv[] = {self.data(), argument.data(), nullptr};
        const int spawned = posix_spawn(&m_pid, self.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        if (spawned != 0)
        {
            std::fprintf(stderr, "cannot start %s %s\n", self.c_str(), mode);
            std::exit(1);
        }
        m_input = fdopen(in[1], "w");
        m_output = fdopen(out[0], "r");
    }

    ~ChildRun()
    {
        endInput();
        std::fclose(m_output);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }

    ChildRun(const ChildRun&) = delete;
    ChildRun& operator=(const ChildRun&) = delete;

    // The child's next line of output; the benchmark stops when the child ended without one.
    std::string line()
    {
        char text[256] = {};
        if (std::fgets(text, sizeof text, m_output) == nullptr)
        {
            std::fprintf(stderr, "the child process ended early\n");
            std::exit(1);
        }
        return text;
    }

    void send(const std::string& text)
    {
        std::fputs(text.c_str(), m_input);
        std::fflush(m_input);
    }

    // Closes the child's input, which it then reads to its end.
    void endInput()
    {
        if (m_input != nullptr)
        {
            std::fclose(m_input);
            m_input = nullptr;
        }
    }

  private:
    pid_t m_pid = -1;
    FILE* m_input = nullptr;
    FILE* m_output = nullptr;
};
