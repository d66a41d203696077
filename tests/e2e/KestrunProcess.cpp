/*
 * Starts the engine binary, or another program, as a child process whose standard output feeds a
 * pipe, then collects that output and the exit code for the end-to-end tests. RunProgram and
 * RunKestrun block until the child closes its output. KestrunProcess keeps the child running, so a
 * test can wait for text, send a signal, and then wait with or without a deadline. Both paths
 * share StartProgram and ExitCodeOf. TemporaryDirectory gives each run its own folder, and
 * ScriptLines, HasLine and CountOccurrences match the collected output.
 */
#include "e2e/KestrunProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// Adds the option to a colon-separated variable while keeping what the environment already holds.
// With ASAN_OPTIONS set to "a=1" it becomes "a=1:exitcode=N"; an unset or empty variable becomes
// just the option.
void AppendOption(const char* variable, const char* option)
{
    const char* existing = std::getenv(variable);
    std::string value = existing && *existing ? std::string(existing) + ":" + option : option;
    setenv(variable, value.c_str(), 1);
}

struct StartedChild
{
    pid_t pid;
    int output;
};

StartedChild StartProgram(const char* program, const std::filesystem::path& workingDirectory,
                          const std::vector<std::string>& arguments, bool includeProgramName)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        throw std::runtime_error("pipe failed");

    // When includeProgramName is false, argv holds only the terminating null. The child then
    // starts with no arguments at all, not even its own name, and the arguments vector is ignored.
    std::vector<char*> argv;
    if (includeProgramName)
    {
        argv.push_back(const_cast<char*>(program));
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    // In the child only standard output goes to the pipe; standard error is inherited. A failed
    // chdir or exec ends the child with 127 through _exit, which skips the copied parent's atexit
    // handlers and stream flushes.
    if (child == 0)
    {
        close(pipeEnds[0]);
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[1]);
        // Sanitizer reports then end the child with SanitizerExitCode, set in the environment that
        // the exec'd program inherits.
        const std::string exitCode = "exitcode=" + std::to_string(SanitizerExitCode);
        AppendOption("ASAN_OPTIONS", exitCode.c_str());
        AppendOption("UBSAN_OPTIONS", exitCode.c_str());
        if (chdir(workingDirectory.c_str()) != 0)
            _exit(127);
        execv(program, argv.data());
        _exit(127);
    }

    // The parent must close its write end, or its reads would never see end of file after the
    // child exits.
    close(pipeEnds[1]);
    return {child, pipeEnds[0]};
}

int ExitCodeOf(pid_t child)
{
    int status = 0;
    // Retries only when the wait is interrupted by a signal.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    // A child killed by a signal gives the negative signal number, so SIGKILL yields -9.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

} // namespace

std::vector<std::string> ScriptLines(const std::string& output)
{
    std::vector<std::string> lines;
    std::istringstream stream(output);
    // Keeps only the lines that start with the four characters "[S] " and strips that prefix.
    for (std::string line; std::getline(stream, line);)
        if (line.rfind("[S] ", 0) == 0)
            lines.push_back(line.substr(4));
    return lines;
}

bool HasLine(const std::string& output, const std::string& line)
{
    // Matches a whole line: the text must end in a newline and either start the output or follow a
    // newline. So "[S] a" matches neither "x[S] a\n" nor a last line without a newline.
    const size_t at = output.find(line + "\n");
    return at != std::string::npos && (at == 0 || output[at - 1] == '\n');
}

KestrunRun RunKestrun(const std::filesystem::path& workingDirectory,
                      const std::vector<std::string>& arguments, bool includeProgramName)
{
    return RunProgram(KESTRUN_BINARY, workingDirectory, arguments, includeProgramName);
}

KestrunRun RunProgram(const std::filesystem::path& program, const std::filesystem::path& workingDirectory,
                      const std::vector<std::string>& arguments, bool includeProgramName)
{
    const StartedChild child = StartProgram(program.c_str(), workingDirectory, arguments, includeProgramName);
    KestrunRun run;
    char buffer[4096];
    ssize_t count;
    // Reads until end of file before waiting for the child, so a child that writes more than the
    // pipe holds is never left blocked. A read error other than EINTR stops reading early.
    while ((count = read(child.output, buffer, sizeof(buffer))) != 0)
    {
        if (count > 0)
            run.output.append(buffer, static_cast<size_t>(count));
        else if (errno != EINTR)
            break;
    }
    close(child.output);
    run.exitCode = ExitCodeOf(child.pid);
    return run;
}

KestrunProcess::KestrunProcess(const std::filesystem::path& workingDirectory,
                               const std::vector<std::string>& arguments)
{
    const StartedChild child = StartProgram(KESTRUN_BINARY, workingDirectory, arguments, true);
    m_pid = child.pid;
    m_output = child.output;
}

KestrunProcess::~KestrunProcess()
{
    // A child still running when the object goes away is killed and reaped.
    if (!m_ended)
    {
        kill(m_pid, SIGKILL);
        Wait();
    }
}

bool KestrunProcess::ReadSome(int timeoutMilliseconds)
{
    // Returns true to keep reading: after a timeout with no data, after data, or after an
    // interrupted call. It returns false on end of file or an error.
    pollfd ready{m_output, POLLIN, 0};
    const int result = poll(&ready, 1, timeoutMilliseconds);
    if (result < 0)
        return errno == EINTR;
    if (result == 0)
        return true;
    char buffer[4096];
    const ssize_t count = read(m_output, buffer, sizeof(buffer));
    if (count > 0)
        m_run.output.append(buffer, static_cast<size_t>(count));
    return count > 0 || (count < 0 && errno == EINTR);
}

bool KestrunProcess::WaitForText(const std::string& text, double timeoutSeconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (m_run.output.find(text) == std::string::npos)
    {
        // Reads in 50 ms slices until the text appears, returning false when the deadline passes
        // or the child closes its output first.
        if (std::chrono::steady_clock::now() > deadline || !ReadSome(50))
            return false;
    }
    return true;
}

void KestrunProcess::Signal(int signalNumber) const
{
    // Sends the signal without waiting; the child's response shows up through WaitForText or Wait.
    kill(m_pid, signalNumber);
}

KestrunRun KestrunProcess::Wait()
{
    // Wait can be called more than once; later calls return the stored run.
    if (m_ended)
        return m_run;
    // A timeout of -1 makes poll block, so this loop reads until end of file.
    while (ReadSome(-1))
    {
    }
    close(m_output);
    m_run.exitCode = ExitCodeOf(m_pid);
    m_ended = true;
    return m_run;
}

KestrunRun KestrunProcess::WaitAtMost(double timeoutSeconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    // m_ended is only set by Wait, so this loop stops at the deadline or when ReadSome reports end
    // of file.
    while (!m_ended && std::chrono::steady_clock::now() < deadline)
    {
        if (!ReadSome(50))
            return Wait();
    }
    // A child still running at the deadline is killed, so the run reports -9 unless the child
    // exits first.
    if (!m_ended)
        kill(m_pid, SIGKILL);
    return Wait();
}

KestrunRun RunKestrunWithFiles(const KestrunFiles& files, const std::vector<std::string>& arguments,
                               double timeoutSeconds)
{
    TemporaryDirectory directory;
    // Names may contain folders, which WriteFile creates.
    for (const auto& [name, content] : files)
        directory.WriteFile(name, content);
    // Declared after the directory, the process is destroyed first, which kills the child before
    // its folder is removed.
    KestrunProcess process(directory.Path(), arguments);
    return process.WaitAtMost(timeoutSeconds);
}

size_t CountOccurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // The search restarts one past each match, so overlapping matches count: "aa" occurs twice in
    // "aaa". An empty part counts text.size() + 1.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TemporaryDirectory::TemporaryDirectory()
{
    // mkdtemp replaces the six X characters in place with a unique name and creates the folder.
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrun-e2e-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TemporaryDirectory::~TemporaryDirectory()
{
    std::error_code ignored;
    // Removal errors are ignored, so the destructor never throws.
    std::filesystem::remove_all(m_path, ignored);
}

void TemporaryDirectory::WriteFile(const std::string& name, const std::string& content) const
{
    // Parent folders are created first, so names like "art/t.tga" work. The file is written in
    // binary mode and replaces any file of that name.
    std::filesystem::create_directories((m_path / name).parent_path());
    std::ofstream(m_path / name, std::ios::binary) << content;
}
