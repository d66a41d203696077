#include "viewer/MissingResources.h"

#include <cstring>
#include <string>

void MissingResources::Add(const char* kind, const nString& name)
{
    for (size_t index = 0; index < m_count; ++index)
        if (std::strcmp(m_named[index].kind, kind) == 0 && m_named[index].name == name)
            return;
    if (m_count == NamedLimit)
    {
        m_more = true;
        return;
    }
    m_named[m_count].kind = kind;
    m_named[m_count].name = name;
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
