// The check a message template gets while it is typed: whether a placeholder
// brace is left open, and how many characters lie outside the placeholders.
#pragma once

#include <QString>

namespace hostra {

struct TemplateBraces {
    bool open = false;      // an unclosed "{" at the end
    int literalLength = 0;  // characters outside braces, braces not counted
};

// Scans left to right: "{" enters a placeholder, "}" leaves it (braces do not
// nest: a second "{" changes nothing, the first "}" closes), every other
// character outside a placeholder counts one.
TemplateBraces CheckTemplateBraces(const QString& text);

}  // namespace hostra
