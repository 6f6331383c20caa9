#pragma once

#include <string>

// The strings between double quotes of a text, in order, as the binding and key-translation files
// hold them: everything outside quotes is ignored, a string cannot contain a quote, and a string
// that is not closed runs to the end of the text (which ends at its first zero byte).
class CQuotedStrings
{
  public:
    explicit CQuotedStrings(std::string text);

    // The next string (valid while this object lives), or null at the end of the text.
    const char* next();

  private:
    std::string m_text;
    size_t m_position = 0;
};
