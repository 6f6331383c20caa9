/*
 * Hands out the quoted strings of a text one by one, ending each in place.
 */
#include "input/QuotedStrings.h"

#include <cstring>

CQuotedStrings::CQuotedStrings(std::string text) : m_text(std::move(text))
{
    m_text.resize(std::strlen(m_text.c_str()));
}

const char* CQuotedStrings::next()
{
    const size_t open = m_text.find('"', m_position);
    if (open == std::string::npos)
    {
        m_position = m_text.size();
        return nullptr;
    }
    const size_t close = m_text.find('"', open + 1);
    if (close == std::string::npos)
    {
        m_position = m_text.size();
    }
    else
    {
        // Overwriting the closing quote ends the string, so the returned pointer can refer
        // straight into m_text.
        m_text[close] = '\0';
        m_position = close + 1;
    }
    return m_text.c_str() + open + 1;
}
