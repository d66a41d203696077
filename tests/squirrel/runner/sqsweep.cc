#include "runner/HeapCheck.h"
#include "runner/Runner.h"

#include "squirrel/sqmem.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// The allocation-failure sweep of one script. Every allocation the machine makes is counted from
// the script's compilation on, the standard containers' included (FailingOperatorNew.cpp), and
// the script runs again and again in a fresh machine, each time with its k-th allocation failing:
// - once, for every k up to the allocation count of a run without failures (every stride-th one
//   when there are more than the run budget allows), in this process;
// - for good, as when memory stays out, for a few k spread over the count, each in a process of
//   its own forked from this one before it ran anything: what a process makes only once (the
//   compiler's keyword table, the block cache) is made, and fails, there as in a new program.
// A run passes when its process does not crash, abort or meet a sanitizer report; the script
// ends as without the failure, or with an "Out of memory" error that it caught or not; and what
// the machine still holds is whole (HeapCheck). The leak sanitizer checks the runs of this process
// when it ends. A run that fails the checks is reported with its k, and the sweep goes on.
//
// usage: sqsweep script.nut expected.out [runs [runs-for-good]]
//   runs: how many k at most fail once (the stride is the allocation count over it, rounded up;
//   0: every k); runs-for-good: how many fail for good (16 unless given).

// Present when the program runs under a sanitizer.
extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));

namespace {

// An exception that would leave the machine ends the process: where from is what to mend.
[[noreturn]] void SayWhereTheExceptionEscaped() {
    fprintf(stderr, "[!] sweep: an exception escaped\n");
    if (__sanitizer_print_stack_trace) __sanitizer_print_stack_trace();
    abort();
}

constexpr int64_t kCountOnly = INT64_MAX / 2;

// What the script prints while it runs (through print, and what natives write to stdout) is kept
// in a file of its own and read back; errors go to another. The standard error stays free for a
// crash's report.
class Capture {
public:
    Capture() : _printed(tmpfile()), _errors(tmpfile()) {
        fflush(stdout);
        _savedStdout = dup(STDOUT_FILENO);
        dup2(fileno(_printed), STDOUT_FILENO);
        SetRunnerErrorStream(_errors);
    }
    ~Capture() {
        fclose(_printed);
        fclose(_errors);
    }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    void Finish(std::string& printed, std::string& errors) {
        fflush(stdout);
        dup2(_savedStdout, STDOUT_FILENO);
        close(_savedStdout);
        SetRunnerErrorStream(stderr);
        printed = ReadAll(_printed);
        errors = ReadAll(_errors);
    }

private:
    static std::string ReadAll(FILE* file) {
        fflush(file);
        rewind(file);
        std::string text;
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof(buffer), file)) > 0;) text.append(buffer, n);
        return text;
    }

    FILE* _printed;
    FILE* _errors;
    int _savedStdout = -1;
};

// What one run did, as plain data so that a forked run can send it through a pipe.
struct Result {
    bool exited = true;     // the process did not crash or abort
    bool asWithout = false; // the script printed what it prints without the failure, and ended well
    bool failed = false;    // the k-th allocation was reached and failed
    bool ended = false;     // the script ended with an error
    int64_t allocations = 0;
    int64_t outOfMemoryErrors = 0;
    char damage[256] = {};
    char death[64] = {};
    char printed[2048] = {};
};

Result RunOnce(const std::string& source, const char* name, const std::string& expected, int64_t k,
               bool stayFailing) {
    Result result;
    std::string printed, errors;
    {
        Capture capture;
        HSQUIRRELVM v = OpenRunnerMachine();
        const int64_t errorsBefore = sqOutOfMemoryErrors.load(), failedBefore = sqAllocationsFailed.load();
        const int64_t budget = k > 0 ? k - 1 : kCountOnly;
        sqAllocationsStayFailing.store(stayFailing);
        sqFailAllocationAfter(budget);
        const int status = RunSource(v, source, name);
        const int64_t left = sqAllocationsBeforeFailure.load();
        sqFailAllocationAfter(-1);
        sqAllocationsStayFailing.store(false);
        result.failed = sqAllocationsFailed.load() > failedBefore;
        result.allocations = budget + 1 - left;
        result.outOfMemoryErrors = sqOutOfMemoryErrors.load() - errorsBefore;
        result.ended = status != 0;
        snprintf(result.damage, sizeof(result.damage), "%s", CheckLiveObjects(v).c_str());
        sq_close(v);
        sqSetLiveBytesLimit(0);
        capture.Finish(printed, errors);
        result.asWithout = status == 0 && printed == expected;
    }
    if (!result.asWithout) snprintf(result.printed, sizeof(result.printed), "%s--- errors:\n%s", printed.c_str(),
                                    errors.c_str());
    return result;
}

// The run in a process of its own, which ends without the leak check (too slow to make for each).
Result RunForked(const std::string& source, const char* name, const std::string& expected, int64_t k) {
    Result result;
    int channel[2];
    if (pipe(channel) != 0) {
        result.exited = false;
        snprintf(result.death, sizeof(result.death), "no pipe");
        return result;
    }
    fflush(stdout);
    fflush(stderr);
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const Result run = RunOnce(source, name, expected, k, true);
        (void)!write(channel[1], &run, sizeof(run));
        _exit(0);
    }
    close(channel[1]);
    const bool told = child > 0 && read(channel[0], &result, sizeof(result)) == (ssize_t)sizeof(result);
    close(channel[0]);
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    result.exited = told && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (child < 0) {
        snprintf(result.death, sizeof(result.death), "no process");
    } else if (WIFSIGNALED(status)) {
        snprintf(result.death, sizeof(result.death), "signal %d", WTERMSIG(status));
    } else if (!result.exited) {
        snprintf(result.death, sizeof(result.death), "exit code %d", WEXITSTATUS(status));
    }
    return result;
}

// The sweep's tally; Judge reports a run that fails the checks.
struct Tally {
    int64_t runs = 0, unnoticed = 0, caught = 0, ended = 0, problems = 0;

    void Judge(const Result& run, int64_t k, const char* how) {
        ++runs;
        std::string problem = run.exited ? run.damage : std::string("the run ended by ") + run.death;
        if (problem.empty() && !run.asWithout) {
            if (run.outOfMemoryErrors == 0) problem = "no \"Out of memory\" error, and the run differs";
            if (!run.failed) problem = "the allocation did not fail, and the run differs";
        }
        if (!problem.empty()) {
            ++problems;
            fprintf(stderr, "[!] sweep: allocation %lld failing %s: %s\n--- printed:\n%s\n", (long long)k, how,
                    problem.c_str(), run.printed);
        } else if (run.asWithout && run.outOfMemoryErrors == 0) {
            ++unnoticed;
        } else if (run.ended) {
            ++ended;
        } else {
            ++caught;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 5) {
        fprintf(stderr, "usage: sqsweep script.nut expected.out [runs [runs-for-good]]\n");
        return 2;
    }
    std::string source, expected;
    if (!ReadWholeFile(argv[1], source) || !ReadWholeFile(argv[2], expected)) {
        fprintf(stderr, "[!] cannot read %s or %s\n", argv[1], argv[2]);
        return 2;
    }
    const int64_t runs = argc > 3 && atoll(argv[3]) > 0 ? atoll(argv[3]) : INT64_MAX;
    const int64_t runsForGood = argc > 4 ? atoll(argv[4]) : 16;
    const char* name = argv[1];
    std::set_terminate(SayWhereTheExceptionEscaped);
    // The count comes from a process of its own too: this one must not have run anything yet.
    const Result plain = RunForked(source, name, expected, 0);
    if (!plain.exited || !plain.asWithout) {
        fprintf(stderr, "[!] sweep: without failures the script does not run as expected (%s):\n%s\n", plain.death,
                plain.printed);
        return 1;
    }
    Tally forGood, once;
    const int64_t spacing = runsForGood > 0 ? plain.allocations / runsForGood + 1 : INT64_MAX;
    for (int64_t k = 1; k <= plain.allocations && runsForGood > 0; k += spacing) {
        forGood.Judge(RunForked(source, name, expected, k), k, "for good");
    }
    // In this process the things a process makes once are made by the first run: the count of the
    // runs after it.
    const int64_t count = RunOnce(source, name, expected, 0, false).allocations;
    const int64_t stride = runs >= count ? 1 : (count + runs - 1) / runs;
    for (int64_t k = 1; k <= count; k += stride) {
        once.Judge(RunOnce(source, name, expected, k, false), k, "once");
    }
    printf("%s: %lld allocations; failing once, stride %lld, %lld runs: %lld as without the failure, %lld went "
           "on after \"Out of memory\", %lld ended with it; failing for good, %lld runs: %lld went on, %lld ended; "
           "%lld failed the checks\n",
           name, (long long)count, (long long)stride, (long long)once.runs, (long long)once.unnoticed,
           (long long)once.caught, (long long)once.ended, (long long)forGood.runs,
           (long long)(forGood.caught + forGood.unnoticed), (long long)forGood.ended,
           (long long)(once.problems + forGood.problems));
    return once.problems + forGood.problems > 0 ? 1 : 0;
}
