// SPDX-License-Identifier: GPL-3.0-or-later
#include "SpawnedProcess.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

// posix_spawn below hands this process's environment on to the child unchanged.
extern char** environ;

namespace tarvik::test
{
SpawnedProcess::SpawnedProcess (const juce::StringArray& command, const juce::File& errorFile, const juce::File& outputFile)
{
    // The std::string copies own the text that argv points into, so they must live until
    // posix_spawn has run; argv ends with the null entry that posix_spawn requires.
    std::vector<std::string> strings;
    for (const auto& s : command)
        strings.push_back (s.toStdString());

    std::vector<char*> argv;
    for (auto& s : strings)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // An empty File means no output was asked for, so stdout goes to /dev/null; with no O_CREAT
    // here, a given output file must already exist.
    const auto output = outputFile == juce::File() ? std::string ("/dev/null") : outputFile.getFullPathName().toStdString();
    posix_spawn_file_actions_addopen (&actions, 1, output.c_str(), O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, errorFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    // argv[0] is taken as the path itself, with no search of PATH; on failure pid stays -1, so
    // signal, wait and the destructor do nothing.
    if (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;

    posix_spawn_file_actions_destroy (&actions);
}

SpawnedProcess::~SpawnedProcess()
{
    // A test that failed half-way must not leave a render running.
    if (pid > 0)
    {
        kill (pid, SIGKILL);
        wait();
    }
}

void SpawnedProcess::signal (int number)
{
    if (pid > 0)
        kill (pid, number);
}

int SpawnedProcess::wait()
{
    int status = 0;

    // Returns -1 when there is no child or waitpid fails; pid is reset only after a successful
    // reap. Example: a child ended by SIGKILL (9) gives 137.
    if (pid <= 0 || waitpid (pid, &status, 0) != pid)
        return -1;

    pid = -1;
    return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
}
} // namespace tarvik::test
