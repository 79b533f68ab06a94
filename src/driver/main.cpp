// The run sequence of one invocation: option pass, input, rewriting, grounding, model
// generation, finish. Each step is one call into the subsystem that owns it; a step either falls
// through to the next or ends the run itself (through `finish`, or an immediate exit). What the
// library refuses on the way (an arity clash outside the rule parser, a fatal scanner error, an
// SQL statement the translation cannot handle) comes back as a RUN_REFUSAL, and `main` ends the
// run with its status.
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cstdio>
#include <cstdlib>

#include "driver/finish.h"
#include "driver/interrupts.h"
#include "driver/options.h"
#include "driver/run.h"
#include "driver/run_grounding.h"
#include "driver/run_model_generation.h"
#include "driver/statistics.h"
#include "solver/translation/ground_depgraph.h"
#include "support/diagnostics.h"
#include "support/process_globals.h"

namespace {

// The steps of the run, from the option pass to the model generation; returns only the status of
// a run that ends before its input is read (by the option pass, or for want of an input).
int runSteps(int argc, char **argv) {
    // Options, and the run they set up with its front-end.
    OPTIONS options;
    OPTION_PASS_RESULT pass = parseOptions(argc, argv, options);
    if (pass.endRun) return pass.status;
    RUN run(options);
    printStartBanner(run.options);
    if (pass.inputFiles == 0 && !run.options.optReadStdin) {
        if (run.options.optVerbose) return 0;
        printUsage(errorOutput(), false, run.options.programName);
        noteUnreadStandardInput(run.options);
        return 255;
    }
    checkOptionConflicts(run.options);

    // Reading, preparing and rewriting the program.
    readProgram(run, argc, argv);
    rewriteProgram(run);
    printProgramDumps(run);

    // Grounding and the ground program. From here on an interrupt ends the run after the last
    // whole piece of output.
    catchInterrupts();
    GROUNDER_STATUS grounding = groundProgram(run);
    stopOnGroundingValueError(grounding);
    printGroundDumps(run);
    LEVEL_COSTS costs = computeBaseCost(run);
    freezeGroundAtoms(run);
    printProgramStatistics(run.options, run.program, run.ground);
    dumpDependencyGraphs(run);
    printInstantiation(run, grounding);
    stopOnFailedGrounding(run, grounding);

    // Model generation.
    runAfterGroundingHook(run);
    bool headCycleFree = testHeadCycleFree(run);
    reportDecidedProgram(run, costs.bound, costs.base);
    refuseSearchTheFrontEndCannotReport(run);
    generateModels(run, headCycleFree, costs.bound, costs.base);
}

}  // namespace

int main(int argc, char **argv) {
    installRunEnds();
#ifdef __GLIBC__
    // Large blocks (grown tables, sort buffers) are mapped from the system and given back when
    // freed. glibc would otherwise raise that threshold at each large block freed, keep later
    // ones in its heap and hold their memory after they are freed.
    mallopt(M_MMAP_THRESHOLD, 1 << 17);
#endif
    // Standard output is a pipe or a file in batch use: buffer it fully, in large blocks. The
    // buffer is given: without one, glibc takes the file's block size (4 KB for a pipe or
    // /dev/null) whatever size is asked.
    static char outputBuffer[1 << 16];
    if (!isatty(fileno(stdout))) setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);

    try {
        return runSteps(argc, argv);
    } catch (const RUN_REFUSAL &refusal) {
        // Library code refused the input and has written why: the run ends at once.
        exit(refusal.status);
    }
}
