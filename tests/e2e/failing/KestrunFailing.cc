#include "viewer/KestrunDriver.h"

#include "squirrel/sqmem.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Kestrun with one allocation of its script machine failing, for the allocation-failure sweep of
// scene scripts (OutOfMemorySweepRunTest). Every allocation made while the machine runs is counted,
// the host natives' and the standard containers' included (FailingOperatorNew.cpp), and the k-th
// fails: once, or for good from there on. At its end the program prints how many it counted.
//
// usage: kestrun_failing k once|good kestrun-arguments...   (k = 0: none fails, only counted)

namespace
{

constexpr int64_t CountOnly = INT64_MAX / 2;
int64_t budget = CountOnly;

void SayHowManyWereCounted()
{
    const int64_t left = sqAllocationsBeforeFailure.load();
    printf("[sweep] %lld allocations, %lld failed\n", static_cast<long long>(budget + 1 - left),
           static_cast<long long>(sqAllocationsFailed.load()));
    fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || (strcmp(argv[2], "once") != 0 && strcmp(argv[2], "good") != 0))
    {
        fprintf(stderr, "usage: kestrun_failing k once|good kestrun-arguments...\n");
        return 2;
    }
    const int64_t k = atoll(argv[1]);
    budget = k > 0 ? k - 1 : CountOnly;
    sqCountOnlyWhileRunning.store(true);
    sqAllocationsStayFailing.store(strcmp(argv[2], "good") == 0);
    sqFailAllocationAfter(budget);
    atexit(SayHowManyWereCounted);
    argv[2] = argv[0];
    return RunKestrun(argc - 2, argv + 2);
}
