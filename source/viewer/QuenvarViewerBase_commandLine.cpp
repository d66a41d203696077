/*
 * Turns the program's arguments into viewer fields. The first argument is always the input path,
 * and options start at the second; each one is offered to the base table first and then to the
 * subclass's ParseOption. An option's action runs as soon as it is matched, so "-log_level", "-CC"
 * and "-MC" take effect during parsing, while the others only set fields that later start-up steps
 * read. The first unknown or refused option ends parsing with false, and with no arguments at all
 * the bootstrap file supplies the command line.
 */
#include "viewer/QuenvarViewerBase.h"

#include "core/base/nLog.h"
#include "viewer/CommandLineNumber.h"
#include "viewer/LogLevelMask.h"
#include "viewer/Usage.h"

#include <cstring>
#include <new>

bool QuenvarViewerBase::ParseCommandLine(int argc, char** argv)
{
    // Only the program name was given: a readable bootstrap file stands in for the arguments,
    // otherwise the usage text is the refusal.
    if (argc < 2)
    {
        if (ReadBootstrap())
            return true;
        PrintUsage(*this);
        return false;
    }

    // Taken as the input even when it looks like an option, so "viewer -P" runs a file named "-P"
    // with no options.
    m_inputPath = argv[1];
    // There is no increment here: an accepted option moves index past itself and its arguments,
    // and every other outcome returns, so the loop always ends.
    for (int index = 2; index < argc;)
    {
        OptionResult result = ParseBaseOption(argc, argv, index);
        // A subclass option with the same name as a base option is never reached.
        if (result == OptionUnknown)
            result = ParseOption(argc, argv, index);
        if (result == OptionUnknown)
        {
            nLogHolder::Get() << "[!] Unknown command line parameter '" << argv[index] << "'\n";
            return false;
        }
        // The reason has already been logged by the option itself.
        if (result == OptionRefused)
            return false;
    }
    // Runs after every option is read, so a repeated "-C", "-A" or "-R" admits only its last
    // value.
    AdmitCommandLinePaths();
    return true;
}

// Takes ownership of define: a null pointer from a failed nothrow allocation, or a push that
// fails, is deleted (a no-op on null) and reported.
bool QuenvarViewerBase::AddDefine(nVariant* define)
{
    if (!define || !m_defines.PushBack(define))
    {
        delete define;
        nLogHolder::Get() << "[!] Failed to allocate define structure.\n";
        return false;
    }
    return true;
}

QuenvarViewerBase::OptionResult QuenvarViewerBase::ParseBaseOption(int argc, char** argv, int& index)
{
    struct Option
    {
        const char* name;
        int argumentCount;
        // Logged after "[!] " when fewer arguments follow the option than it needs.
        const char* missingArgument;
        const char* missingSecondArgument; // null: the same message as for the first
        // Applies the option to its arguments; false refuses after logging why.
        bool (*apply)(QuenvarViewerBase& viewer, char** arguments);
    };
    using Viewer = QuenvarViewerBase;

    // Matched by exact, case-sensitive name, so "-C" and "-CC" are separate entries and "-c"
    // matches nothing.
    static const Option options[] = {
        {"-P", 0, nullptr, nullptr,
         [](Viewer& viewer, char**)
         {
             viewer.m_viewMode = ViewModeProject;
             return true;
         }},
        {"-time_live", 1, "-time_live: Missing run time in seconds.\n", nullptr,
         [](Viewer& viewer, char** arguments)
         {
             bool rounded = false;
             // A value that had to be rounded is accepted and reported as a "[*]" line that names
             // the seconds actually used.
             viewer.m_timeLive = ReadSecondsArgument(arguments[0], rounded);
             if (rounded)
                 nLogHolder::Get() << "[*] -time_live " << arguments[0] << " taken as " << viewer.m_timeLive
                                   << (viewer.m_timeLive == 1 ? " second.\n" : " seconds.\n");
             return true;
         }},
        {"-log_level", 1, "-log_level: Missing mask.\n", nullptr,
         [](Viewer&, char** arguments)
         {
             // The new mask already applies to the lines that later options log.
             nLogHolder::Get().SetMask(ParseLogLevelMask(arguments[0]));
             return true;
         }},
        {"-ignore_bootstrap", 0, nullptr, nullptr,
         [](Viewer& viewer, char**)
         {
             viewer.m_ignoreBootstrap = true;
             return true;
         }},
        {"-ignore_esc", 0, nullptr, nullptr,
         [](Viewer& viewer, char**)
         {
             viewer.m_ignoreEscape = true;
             return true;
         }},
        {"-ignore_missing", 0, nullptr, nullptr,
         [](Viewer& viewer, char**)
         {
             viewer.m_ignoreMissingResources = true;
             return true;
         }},
        {"-tool_mode", 0, nullptr, nullptr,
         [](Viewer& viewer, char**)
         {
             viewer.m_toolMode = true;
             return true;
         }},
        {"-fallback_disk_fs", 0, nullptr, nullptr,
         [](Viewer& viewer, char**)
         {
             viewer.m_fallBackToDisk = true;
             return true;
         }},
        {"-safe_mode", 0, nullptr, nullptr,
         [](Viewer& viewer, char**)
         {
             viewer.m_safeMode = true;
             return true;
         }},
        {"-sandbox", 0, nullptr, nullptr,
         [](Viewer& viewer, char**)
         {
             viewer.m_sandboxed = true;
             return true;
         }},
        {"-enable_profiler", 0, nullptr, nullptr,
         [](Viewer& viewer, char**)
         {
             viewer.m_profiler = true;
             return true;
         }},
        {"-C", 1, "-C: Missing configuration file path.\n", nullptr,
         [](Viewer& viewer, char** arguments)
         {
             // Only recorded; MountConfiguration treats a non-empty path as the user's own file.
             viewer.m_configurationPath = arguments[0];
             return true;
         }},
        {"-f", 1, "-f: Missing root path.\n", nullptr,
         [](Viewer& viewer, char** arguments)
         {
             viewer.m_dataSourcePath = arguments[0];
             return true;
         }},
        {"-A", 1, "-A: Missing archive path.\n", nullptr,
         [](Viewer& viewer, char** arguments)
         {
             // Shares its path with "-f", so whichever of the two comes later names the data
             // source.
             viewer.m_dataSourcePath = arguments[0];
             viewer.m_dataSourceKind = DataSourceArchive;
             return true;
         }},
        {"-r", 1, "-r: Missing renderer id.\n", nullptr,
         [](Viewer& viewer, char** arguments)
         {
             viewer.m_rendererId = arguments[0];
             return true;
         }},
        {"-m", 1, "-m: Missing mixer id.\n", nullptr,
         [](Viewer& viewer, char** arguments)
         {
             viewer.m_mixerId = arguments[0];
             return true;
         }},
        {"-S", 1, "-S: Missing search path.\n", nullptr,
         [](Viewer& viewer, char** arguments)
         {
             if (viewer.m_searchPaths.PushBack(nString(arguments[0])))
                 return true;
             nLogHolder::Get() << "[!] Failed to allocate search path structure.\n";
             return false;
         }},
        {"-CC", 1, "-CC: Missing core path.\n", nullptr,
         [](Viewer& viewer, char** arguments)
         {
             // A mount that fails logs its own line, but the option is still accepted and parsing
             // goes on.
             viewer.MountHostDirectory(arguments[0], "@core/");
             return true;
         }},
        {"-MC", 2, "-mC: Missing source path.\n", "-mC: Missing mount point.\n",
         [](Viewer& viewer, char** arguments)
         {
             viewer.MountHostDirectory(arguments[0], arguments[1]);
             return true;
         }},
        {"-R", 1, "-R: Missing raytracer output path.\n", nullptr,
         [](Viewer& viewer, char** arguments)
         {
             viewer.m_raytraceOutputDirectory = arguments[0];
             viewer.m_engine.SetSetupOnLoad(false); // the frames are raytraced, not drawn
             // Split large geometries keep their polygons, which the raytracer reads.
             viewer.m_engine.SetKeepGeometryData(true);
             return true;
         }},
        {"-Rw", 1, "-Rw: Missing raytracer frame width.\n", nullptr,
         [](Viewer& viewer, char** arguments)
         {
             // A value of zero or less leaves RaytraceFrame using the display width.
             viewer.m_raytraceWidth = ReadIntegerArgument(arguments[0]);
             return true;
         }},
        {"-Rh", 1, "-Rh: Missing raytracer frame height.\n", nullptr,
         [](Viewer& viewer, char** arguments)
         {
             viewer.m_raytraceHeight = ReadIntegerArgument(arguments[0]);
             return true;
         }},
        {"-Raa", 1, "-Raa: Missing raytracer AA grid size.\n", nullptr,
         [](Viewer& viewer, char** arguments)
         {
             viewer.m_raytraceAntialiasGrid = ReadIntegerArgument(arguments[0]);
             return true;
         }},
        {"-I", 1, "-I: Missing include path.\n", nullptr,
         [](Viewer& viewer, char** arguments)
         {
             if (viewer.m_includes.PushBack(nString(arguments[0])))
                 return true;
             nLogHolder::Get() << "[!] Failed to allocate include structure.\n";
             return false;
         }},
        {"-Ds", 2, "-Ds: Incomplete key-value pair. (eg. -Ds my_var \"String Value\")\n", nullptr,
         [](Viewer& viewer, char** arguments)
         {
             // The nothrow allocation may give null; AddDefine handles that case.
             return viewer.AddDefine(new (std::nothrow)
                                         nVariant(arguments[0], static_cast<const char*>(arguments[1])));
         }},
        {"-Di", 2, "-Di: Incomplete key-value pair. (eg. -Di my_var 5)\n", nullptr,
         [](Viewer& viewer, char** arguments) {
             return viewer.AddDefine(new (std::nothrow)
                                         nVariant(arguments[0], ReadIntegerArgument(arguments[1])));
         }},
        {"-Df", 2, "-Df: Incomplete key-value pair. (eg. -Df my_var 5.5)\n", nullptr,
         [](Viewer& viewer, char** arguments) {
             return viewer.AddDefine(new (std::nothrow)
                                         nVariant(arguments[0], ReadRealArgument(arguments[1])));
         }},
    };

    for (const Option& option : options)
    {
        if (std::strcmp(argv[index], option.name) != 0)
            continue;
        // Counts the arguments left after the option. With argc 5 and "-Ds" at index 3, available
        // is 1, which is fewer than 2, so hasFirst is true; "-Ds" has no second message, so the
        // first one is logged.
        const int available = argc - index - 1;
        if (available < option.argumentCount)
        {
            const bool hasFirst = available > 0;
            const char* message = hasFirst && option.missingSecondArgument ? option.missingSecondArgument
                                                                           : option.missingArgument;
            nLogHolder::Get() << "[!] " << message;
            return OptionRefused;
        }
        // apply receives a pointer to the first argument after the option name.
        if (!option.apply(*this, argv + index + 1))
            return OptionRefused;
        // Moves past the name and its arguments: "-Ds k v" at index 4 leaves index at 7.
        index += 1 + option.argumentCount;
        return OptionAccepted;
    }
    // The caller then offers the argument to the subclass.
    return OptionUnknown;
}
