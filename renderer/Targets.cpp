// SPDX-License-Identifier: GPL-3.0-or-later
#include "Targets.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tarvik::render
{
namespace
{
int claimedStandardOutput = -1; // the original standard output, once claimed; main thread

/** The path a chain of symbolic links ends at, whether or not anything is there. */
juce::File followLinks (const juce::File& file)
{
    namespace fs = std::filesystem;
    fs::path path (file.getFullPathName().toStdString());

    // Bounded like the kernel's own lookups, so that a loop of links ends.
    for (int hops = 0; hops < 40; ++hops)
    {
        std::error_code error;

        // A path that is not a link, or cannot be checked, ends the walk; a dangling last link's
        // target is kept as the result.
        if (! fs::is_symlink (path, error))
            break;

        const auto next = fs::read_symlink (path, error);

        if (error)
            break;

        // A relative target is taken from the link's own directory: /a/b/out pointing at ../c
        // gives /a/c.
        path = (next.is_absolute() ? next : path.parent_path() / next).lexically_normal();
    }

    return juce::File (juce::String (path.string()));
}

juce::String describe (int error)
{
    return std::strerror (error);
}

int connectToSocket (const juce::File& file)
{
    const auto path = file.getFullPathName();
    sockaddr_un address {};
    address.sun_family = AF_UNIX;

    // sun_path must also hold the terminating zero, so a path whose UTF-8 byte count equals its
    // size is refused.
    if ((size_t) path.getNumBytesAsUTF8() >= sizeof (address.sun_path))
    {
        errno = ENAMETOOLONG;
        return -1;
    }

    std::strcpy (address.sun_path, path.toRawUTF8());
    const auto fd = socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);

    // errno is kept across close so the caller's describe(errno) reports the connect failure; when
    // socket itself fails, fd is -1 and socket's errno stands.
    if (fd >= 0 && connect (fd, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
    {
        const auto error = errno;
        close (fd);
        errno = error;
        return -1;
    }

    return fd;
}
} // namespace

Target findTarget (const Destination& destination)
{
    Target target;
    target.name = destination.name();

    // Standard output leaves target.file empty, which open() takes to mean the descriptor
    // claimStandardOutput saved.
    if (destination.standardOutput)
    {
        target.kind = Target::Kind::stream;
        return target;
    }

    struct stat info {};

    // stat follows every link, the kernel's own (/dev/stdout, /proc/self/fd/N) included.
    if (stat (destination.file.getFullPathName().toRawUTF8(), &info) == 0 && ! S_ISREG (info.st_mode))
    {
        // A directory is still marked as a stream but carries an error; devices, pipes and sockets
        // are written in place. A path stat cannot find falls through as a new file.
        if (S_ISDIR (info.st_mode))
            target.error = target.name + " is a directory";

        target.kind = Target::Kind::stream;
        target.file = destination.file;
        return target;
    }

    target.file = followLinks (destination.file);
    return target;
}

StreamOutput::~StreamOutput()
{
    close (fd);
}

std::unique_ptr<StreamOutput> StreamOutput::open (const Target& target, juce::String& error)
{
    int fd = -1;

    if (target.file == juce::File())
    {
        // Handing the descriptor out and clearing it means a second open of standard output gets
        // an error, not a shared descriptor.
        fd = claimedStandardOutput;
        claimedStandardOutput = -1; // one output at most goes there

        if (fd < 0)
            error = "standard output is not available";
    }
    else
    {
        const auto path = target.file.getFullPathName().toRawUTF8();

        // Retried on EINTR, since opening a pipe blocks until a reader comes and a signal can
        // break that wait.
        do
            fd = ::open (path, O_WRONLY | O_CLOEXEC | O_NOCTTY);
        while (fd < 0 && errno == EINTR);

        // Opening a Unix socket path fails with ENXIO, so the socket is connected to instead.
        if (fd < 0 && errno == ENXIO)
            fd = connectToSocket (target.file);

        if (fd < 0)
            error = describe (errno);
    }

    // The returned object owns the descriptor and closes it in its destructor.
    return fd < 0 ? nullptr : std::unique_ptr<StreamOutput> (new StreamOutput (fd));
}

bool StreamOutput::write (const void* data, size_t bytes)
{
    auto* next = static_cast<const char*> (data);

    while (failure == 0 && bytes > 0)
    {
        // A write may take only part of the bytes; the loop advances by what went out until all
        // are written.
        const auto done = ::write (fd, next, bytes);

        if (done < 0)
        {
            // EINTR is retried; any other error is kept in failure, which ends this loop and makes
            // every later write return false at once.
            if (errno != EINTR)
                failure = errno;

            continue;
        }

        next += done;
        bytes -= (size_t) done;
        // written is the stream's end, so setPosition succeeds only for the current position.
        written += done;
    }

    return failure == 0;
}

juce::String StreamOutput::getError() const
{
    return failure != 0 ? describe (failure) : juce::String();
}

bool claimStandardOutput (juce::String& error)
{
    // Checked before anything is duplicated, so a refusal leaves the descriptors as they were.
    if (isatty (STDOUT_FILENO))
    {
        error = "standard output is a terminal; send the audio to a file or a pipe";
        return false;
    }

    // The copy goes to descriptor 3 or above, never 0 to 2, and is closed on exec so child
    // processes do not inherit it.
    claimedStandardOutput = fcntl (STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);

    // Descriptor 1 then becomes a copy of standard error, so anything printed to standard output
    // lands there.
    if (claimedStandardOutput < 0 || dup2 (STDERR_FILENO, STDOUT_FILENO) < 0)
    {
        error = "cannot use standard output: " + describe (errno);
        return false;
    }

    return true;
}
} // namespace tarvik::render
