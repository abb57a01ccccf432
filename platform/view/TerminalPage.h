#pragma once

#include <string>
#include <vector>

class TControl;

// A page of the window as lines of text, laid out as the window shows it:
// the controls on the screen row by row from the top, those of one row side
// by side at about their places. A picture shows as what it depicts (its
// hint). A long text (a memo) is a block of its own, its lines wrapped.
struct TerminalLine {
    std::string text;
    bool fromMemo = false;  // a line of a long text, which is shown a screen at a time
};

std::vector<TerminalLine> LayOutPage(TControl& page);
