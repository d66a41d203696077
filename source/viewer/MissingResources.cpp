/*
 * Gathers the resources that could not be found into one message, naming up to NamedLimit distinct
 * files and reporting the rest only as "and more". Names are compared in a normalised file form,
 * so Data\Tex.PNG and data/./tex.png count once. Describe uses the kind and name as first given;
 * Clear empties the list for reuse.
 */
#include "viewer/MissingResources.h"

#include <cctype>
#include <filesystem>
#include <string>

std::string MissingResources::FileOf(const nString& name)
{
    std::string text(name.GetText() ? name.GetText() : "", name.GetLength());
    for (char& c : text)
        c = c == '\\' ? '/' : char(std::tolower(static_cast<unsigned char>(c)));
    return std::filesystem::path(text).lexically_normal().generic_string();
}

// Past the named few, a file already counted among the others is not told apart from a new one:
// either way the line ends with "and more".
void MissingResources::Add(const char* kind, const nString& name)
{
    const std::string file = FileOf(name);
    for (size_t index = 0; index < m_count; ++index)
        if (m_named[index].file == file)
            return;
    if (m_count == NamedLimit)
    {
        m_more = true;
        return;
    }
    m_named[m_count].kind = kind;
    m_named[m_count].name = name;
    m_named[m_count].file = file;
    ++m_count;
}

void MissingResources::Clear()
{
    for (size_t index = 0; index < m_count; ++index)
        m_named[index] = Entry();
    m_count = 0;
    m_more = false;
}

nString MissingResources::Describe() const
{
    std::string text = "Missing resources:";
    for (size_t index = 0; index < m_count; ++index)
    {
        // A space comes before the first name, " and " before the last when nothing was held back,
        // and commas elsewhere: three names give "A, B and C"; with more held back, "A, B, C and
        // more".
        text += index == 0 ? " " : index + 1 == m_count && !m_more ? " and " : ", ";
        text += m_named[index].kind;
        text += " '";
        text += m_named[index].name.GetText() ? m_named[index].name.GetText() : "";
        text += "'";
    }
    if (m_more)
        text += " and more";
    text += ".";
    return nString(text.c_str());
}
