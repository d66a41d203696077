#include "viewer/QuenvarViewerBase.h"

#include "core/base/nLog.h"
#include "viewer/Usage.h"

#include <filesystem>
#include <system_error>

// The input names a file of the data source. A user who gives the host path of a file (a shell's
// completion, a file manager's "copy path") means that file; content names its files relative to
// its data source, so the input's folder is the one a user means when no "-f" says otherwise.

namespace
{
namespace fs = std::filesystem;

fs::path HostPath(const nString& path)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(fs::path(path.GetText()), error);
    const fs::path resolved = fs::weakly_canonical(error ? fs::path(path.GetText()) : absolute, error);
    return error ? absolute.lexically_normal() : resolved;
}

// The path of the file inside the folder, empty when it lies outside it.
fs::path PathInside(const fs::path& file, const fs::path& folder)
{
    const fs::path relative = file.lexically_relative(folder);
    if (relative.empty() || *relative.begin() == "..")
        return {};
    return relative;
}

bool IsHostFile(const fs::path& path)
{
    std::error_code error;
    return fs::exists(path, error);
}
} // namespace

bool QuenvarViewerBase::SettleInputPath()
{
    const char* input = m_inputPath.GetText() ? m_inputPath.GetText() : "";
    const bool hostSource = m_dataSourceKind == DataSourceHostDirectory;
    // "-h", "--help": a word meant as an option, not a file to run.
    if (input[0] == '-' && !IsHostFile(input) &&
        !(hostSource && IsHostFile(fs::path(m_dataSourcePath.GetText()) / input)))
    {
        PrintUsage(*this);
        return false;
    }
    if (input[0] != '/' || !hostSource)
        return true;
    const fs::path file = HostPath(m_inputPath);
    const fs::path source = HostPath(m_dataSourcePath);
    const fs::path inside = PathInside(file, source);
    if (!inside.empty())
    {
        m_inputPath = inside.generic_string().c_str();
        return true;
    }
    if (m_dataSourceNamed)
    {
        nLogHolder::Get() << "[!] The input '" << file.generic_string().c_str()
                          << "' lies outside the data source '" << m_dataSourcePath << "' ('"
                          << source.generic_string().c_str() << "'): name it inside, or give its folder with -f.\n";
        return false;
    }
    const nString folder = (file.parent_path().generic_string() + "/").c_str();
    nLogHolder::Get() << "[*] The input '" << file.generic_string().c_str() << "' lies outside the data source '"
                      << m_dataSourcePath << "': its folder '" << folder << "' is taken as the data source.\n";
    m_dataSourcePath = folder;
    m_inputPath = file.filename().generic_string().c_str();
    return true;
}
