/*
 * Reads a whole batch script into memory and carries it out line by line through the file port.
 * Each line has its percent signs expanded first, is then split at "&", and each piece is run by
 * its first word; a verb that is not known does nothing. The current folder and the variables live
 * in the interpreter object and carry over from line to line. A goto only leaves its label behind,
 * and the main loop looks for that label once the line is done.
 */
#include "platform/posix/ScriptRunner.h"

#include "platform/util/AsciiCase.h"

#include <cctype>
#include <cstdlib>
#include <istream>
#include <map>
#include <sstream>
#include <vector>

namespace sys::posix {

namespace {

// Counts lines taken up, blank lines and labels included, not commands or seconds of pause.
constexpr int kMaxSteps = 100000;  // a script that never ends is stopped

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Scripts may end their lines with CR LF; a "\r" left on would become part of a label or
        // path, and ":again" would no longer match "goto again".
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool Is(const std::string& word, const char* expected)
{
    return util::EqualsIgnoringCase(word, expected);
}

// Whether a command names the program of that file name by a full path. A
// bare name would be looked for in the current folder first, which the
// stand-in does not do: such a command is passed over.
bool IsProgram(const std::string& word, const char* fileName)
{
    // The tests for ":" and "\" run first, so a backslash is certain to exist when the file name
    // is cut out: "C:\x\PING.EXE" gives "PING.EXE".
    const size_t slash = word.rfind('\\');
    return word.size() > 3 && word[1] == ':' && word[2] == '\\' && Is(word.substr(slash + 1), fileName);
}

// Splits off the first word, or the first quoted text without its quotes.
std::string TakeWord(std::string& rest)
{
    // What is left in rest starts right behind the word or its closing quote, so a separating
    // space stays in front: "C:\a b" in quotes followed by x gives C:\a b and leaves " x". A quote
    // without its partner takes everything to the end.
    size_t begin = rest.find_first_not_of(' ');
    if (begin == std::string::npos) {
        rest.clear();
        return "";
    }
    size_t end;
    std::string word;
    if (rest[begin] == '"') {
        end = rest.find('"', begin + 1);
        word = rest.substr(begin + 1, end == std::string::npos ? std::string::npos : end - begin - 1);
        end = end == std::string::npos ? rest.size() : end + 1;
    } else {
        end = rest.find(' ', begin);
        end = end == std::string::npos ? rest.size() : end;
        word = rest.substr(begin, end - begin);
    }
    rest = rest.substr(end);
    return word;
}

class Interpreter {
public:
    Interpreter(FileSystem& files, const std::string& scriptPath, const std::string& workingFolder,
                const std::function<void(int)>& pause)
        : files_(files), scriptPath_(scriptPath), current_(workingFolder), pause_(pause)
    {
    }

    void Run(const std::vector<std::string>& lines)
    {
        for (size_t next = 0, steps = 0; next < lines.size() && steps < kMaxSteps; ++steps) {
            // Must be emptied before each line, since Execute does nothing while a label is
            // waiting.
            jump_.clear();
            // The whole line is expanded before its first command runs, so "set x=1& del %x%"
            // deletes by the value x had before this line.
            for (const std::string& command : Commands(Expand(lines[next])))
                Execute(command);
            if (jump_.empty()) {
                ++next;
                continue;
            }
            // As cmd does: the first matching label after this line, else
            // from the top; none ends the script.
            const size_t from = next + 1;
            // The search wraps round: for a goto at index 4 of 6 lines it tries 5, 0, 1, 2, 3 and
            // 4. If nothing matches, next stays at the end and the loop stops.
            next = lines.size();
            for (size_t n = 0; n < lines.size(); ++n) {
                const size_t i = (from + n) % lines.size();
                if (lines[i].size() > 1 && lines[i][0] == ':' && Is(lines[i].substr(1), jump_.c_str())) {
                    next = i + 1;
                    break;
                }
            }
        }
    }

private:
    std::string Expand(const std::string& line) const
    {
        // Text put in for a variable is not scanned again. Each branch moves i to the last
        // character it used, and the loop steps past it: in "%ab%c" close is 2, so i goes from 0
        // to 3, the second percent sign.
        std::string out;
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] != '%') {
                out += line[i];
                continue;
            }
            const std::string rest = line.substr(i + 1);
            if (rest.rfind('%', 0) == 0) {
                out += '%';
                i += 1;
            } else if (rest.rfind("~f0", 0) == 0) {
                out += scriptPath_;
                i += 3;
            } else if (rest.rfind("~dp0", 0) == 0) {
                out += scriptPath_.substr(0, scriptPath_.rfind('\\') + 1);
                i += 4;
            } else if (!rest.empty() && (std::isdigit(static_cast<unsigned char>(rest[0])) || rest[0] == '*')) {
                i += 1;  // the script's arguments: none
            } else if (const size_t close = rest.find('%'); close != std::string::npos) {
                // Set stores names in lower case, so the lookup must use lower case too.
                const auto found = variables_.find(util::AsciiLower(rest.substr(0, close)));
                out += found == variables_.end() ? "" : found->second;
                i += close + 1;
            }
        }
        return out;
    }

    // The commands of one line, split at "&" outside quotes.
    static std::vector<std::string> Commands(const std::string& line)
    {
        // Quotes stay in the pieces because TakeWord needs them later. An empty piece, as between
        // the signs of "&&", has an empty verb and does nothing.
        std::vector<std::string> commands(1);
        bool quoted = false;
        for (const char c : line) {
            if (c == '"')
                quoted = !quoted;
            if (c == '&' && !quoted)
                commands.emplace_back();
            else
                commands.back() += c;
        }
        return commands;
    }

    // A path from the current folder when it names neither a drive nor a root.
    std::string Resolve(const std::string& path) const
    {
        const bool absolute = (path.size() > 1 && path[1] == ':') || path.rfind('\\', 0) == 0;
        if (absolute || current_.empty())
            return path;
        return current_ + (current_.back() == '\\' ? "" : "\\") + path;
    }

    void Execute(std::string rest)
    {
        // Once a goto has run, the remaining commands of the line are skipped, also those inside
        // start or if, as they come through here too.
        if (!jump_.empty())
            return;
        const std::string verb = TakeWord(rest);
        if (Is(verb, "goto")) {
            jump_ = TakeWord(rest);
        } else if (Is(verb, "del")) {
            files_.Delete(Resolve(TakeWord(rest)));
        } else if (Is(verb, "rmdir") || Is(verb, "rd")) {
            files_.RemoveDir(Resolve(TakeWord(rest)));
        } else if (Is(verb, "cd") || Is(verb, "chdir")) {
            std::string folder = TakeWord(rest);
            if (Is(folder, "/d"))
                folder = TakeWord(rest);
            // A folder that does not exist leaves the current one as it was. Only this string
            // changes, not the folder of the process.
            if (files_.DirectoryExists(Resolve(folder)))
                current_ = Resolve(folder);
        } else if (Is(verb, "start")) {
            Start(rest);
        } else if (Is(verb, "set")) {
            Set(rest);
        } else if (Is(verb, "if")) {
            If(rest);
        } else if (IsProgram(verb, "ping.exe")) {
            std::string option = TakeWord(rest);
            // The count is taken only when -n is the first option. A count of 0 or one that is not
            // a number would give -1, hence the lower bound.
            if (Is(option, "-n"))
                pause_(std::max(0, std::atoi(TakeWord(rest).c_str()) - 1));
        }
    }

    // start "title" /options C:\...\cmd.exe /options "commands": the
    // commands are carried out here and now, their variables expanded as the
    // new interpreter expands its command line.
    void Start(std::string rest)
    {
        const auto trimmed = [&rest] { rest.erase(0, std::min(rest.size(), rest.find_first_not_of(' '))); };
        trimmed();
        // A quoted first argument is taken as the title, so a quoted program path needs a title
        // before it.
        if (rest.rfind('"', 0) == 0)
            TakeWord(rest);
        std::string word = TakeWord(rest);
        while (word.rfind('/', 0) == 0)
            word = TakeWord(rest);
        if (!IsProgram(word, "cmd.exe"))
            return;
        for (trimmed(); rest.rfind('/', 0) == 0; trimmed())
            TakeWord(rest);
        // Only the outer pair is removed; TakeWord would stop at the first inner quote, as around
        // a path with spaces.
        if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"')
            rest = rest.substr(1, rest.size() - 2);
        // The line was already expanded once by Run, so %%x%% in the script arrives as %x% and
        // gets the value x has now. Folder, variables and a goto are shared with the calling
        // script.
        for (const std::string& command : Commands(Expand(rest)))
            Execute(command);
    }

    void Set(std::string rest)
    {
        // Arithmetic only when the first word is /a: "set x=C:\a /ab" sets text.
        std::string afterSwitch = rest;
        const bool arithmetic = Is(TakeWord(afterSwitch), "/a");
        if (arithmetic)
            rest = afterSwitch;
        // set "name=value": the quotes keep operators in the value.
        const size_t quote = rest.find_first_not_of(' ');
        // With a single quote the length wraps round to the largest size_t, and substr then takes
        // all that follows it.
        if (!arithmetic && quote != std::string::npos && rest[quote] == '"')
            rest = rest.substr(quote + 1, rest.rfind('"') - quote - 1);
        const size_t equals = rest.find('=');
        if (equals == std::string::npos)
            return;
        // For "/a n+=1" the name ends before the plus sign; with n at 5 the result is 6. An unset
        // variable counts as 0.
        bool add = arithmetic && equals > 0 && rest[equals - 1] == '+';
        std::string name = rest.substr(0, add ? equals - 1 : equals);
        name = util::AsciiLower(TakeWord(name));
        const std::string value = rest.substr(equals + 1);
        if (!arithmetic)
            variables_[name] = value;
        else
            variables_[name] = std::to_string((add ? std::atoi(variables_[name].c_str()) : 0) + std::atoi(value.c_str()));
    }

    void If(std::string rest)
    {
        std::string word = TakeWord(rest);
        const bool negate = Is(word, "not");
        if (negate)
            word = TakeWord(rest);
        bool holds = false;
        if (Is(word, "exist")) {
            holds = files_.Exists(Resolve(TakeWord(rest)));
        } else {
            // Text that is not a number compares as 0.
            const int left = std::atoi(word.c_str());
            const std::string op = TakeWord(rest);
            const int right = std::atoi(TakeWord(rest).c_str());
            holds = Is(op, "equ")   ? left == right
                    : Is(op, "neq") ? left != right
                    : Is(op, "lss") ? left < right
                    : Is(op, "leq") ? left <= right
                    : Is(op, "gtr") ? left > right
                    : Is(op, "geq") ? left >= right
                                    : false;
        }
        // The rest of the line is a command of its own, so ifs can be nested. An unknown operator
        // counts as false, which "not" turns into true.
        if (holds != negate)
            Execute(rest);
    }

    FileSystem& files_;
    const std::string scriptPath_;
    std::string current_;
    const std::function<void(int)>& pause_;
    std::map<std::string, std::string> variables_;
    // The label a goto asked for; empty means go on with the next line.
    std::string jump_;
};

}  // namespace

void RunScript(FileSystem& files, const std::string& scriptPath, const std::string& workingFolder,
               const std::function<void(int)>& pause)
{
    auto in = files.OpenRead(scriptPath);
    if (!in)
        return;
    std::ostringstream text;
    text << in->rdbuf();
    // The stream is let go before the first command, and the lines are already in memory, so the
    // script can delete its own file and still run to its end.
    in.reset();
    Interpreter(files, scriptPath, workingFolder, pause).Run(Lines(text.str()));
}

}  // namespace sys::posix
