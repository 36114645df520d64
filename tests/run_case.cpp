// run_case - runs one script case through `kx -n` and checks every byte kx
// writes against the expectations written beside the case's expressions.
//
// usage: run_case [--stress] KX FIXTURES CASE.kx
//
// The case file is the console input; the expectation lines (see
// tests/scripts/README.md) are taken out of it, input lines are put in as the
// text they carry, everything else goes to kx unchanged. kx runs in FIXTURES
// with standard error merged into standard output. In quiet mode kx writes the
// byte 1 each time it starts reading a console line, so the output after the
// marker of a line and before the next marker is what kx wrote while it read
// and evaluated that line: that is where the expectations of the line belong.
//
// Exit status: 0 passed, 1 failed, 2 the case or the command is malformed,
// 77 the case opts out of the stress mode.
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr char kMarker = '\001';
constexpr int kSkipped = 77;
constexpr int kMaxReports = 10;

enum class Kind { Code, Comment, Input, Answer };

// A line that goes to kx.
struct Line {
    int number = 0;          // in the case file
    std::string text;        // as kx reads it, without the newline
    bool newline = true;     // the last line of a file may lack one
    Kind kind = Kind::Code;
    std::string expected;    // output while kx reads this line
    int unit = 0;            // index of the first line of its expression
};

struct Case {
    std::string path;
    std::vector<std::string> args;
    bool no_stress = false;
    bool loose_blanks = false;  // blanks at line ends are not compared
    std::vector<Line> lines;
    std::string at_end = "\n";  // what kx writes when the input runs out
    int exit_status = 0;
    int exit_after = -1;        // the line whose expression ends the session
};

struct CaseError {
    int line;
    std::string message;
};

bool starts_with(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// The text after "TAG" when the line is exactly "TAG" or "TAG TEXT".
bool tagged(std::string_view line, std::string_view tag, std::string& text) {
    if (line == tag) {
        text.clear();
        return true;
    }
    if (starts_with(line, tag) && line.size() > tag.size() && line[tag.size()] == ' ') {
        text = line.substr(tag.size() + 1);
        return true;
    }
    return false;
}

std::string quote(std::string_view s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\\': out += "\\\\"; break;
            case '"': out += "\\\""; break;
            default:
                if (c < 0x20 || c >= 0x7f) {
                    char buf[5];
                    std::snprintf(buf, sizeof buf, "\\x%02x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A quoted string with the escapes \n \t \\ \" \xHH, alone on the rest of the line.
std::string unquote(std::string_view s, int line) {
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') {
        throw CaseError{line, "out: takes a quoted string, as in ; out: \"text\\n\""};
    }
    std::string out;
    for (size_t i = 1; i + 1 < s.size(); ++i) {
        char c = s[i];
        if (c == '"') throw CaseError{line, "unescaped \" inside the quoted string"};
        if (c != '\\') {
            out += c;
            continue;
        }
        if (i + 2 >= s.size()) throw CaseError{line, "a backslash ends the quoted string"};
        char e = s[++i];
        switch (e) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            case 'x': {
                int hi = i + 2 < s.size() ? hex_digit(s[i + 1]) : -1;
                int lo = i + 3 < s.size() ? hex_digit(s[i + 2]) : -1;
                if (hi < 0 || lo < 0) throw CaseError{line, "\\x takes two hex digits"};
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                break;
            }
            default:
                throw CaseError{line, std::string("unknown escape \\") + e};
        }
    }
    return out;
}

// A comment line that starts like an expectation but is not one is a typo,
// not a comment: it would silently check nothing.
bool looks_like_expectation(std::string_view line) {
    size_t i = 1;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::string_view rest = line.substr(i);
    for (std::string_view tag : {"=>", "out:", "raw:", "error:", "exit:", "input:", "answer:", "at end of input"}) {
        if (starts_with(rest, tag)) return true;
    }
    return false;
}

// "; 3 - (f  n)": a backtrace line, written under its error line.
bool backtrace_line(std::string_view line, std::string& text) {
    size_t i = 1;
    while (i < line.size() && line[i] == ' ') ++i;
    if (i == 1 || i >= line.size() || line[i] < '0' || line[i] > '9') return false;
    text = line.substr(i);
    return true;
}

// Parenthesis depth after a line of program text, for grouping the lines of
// one expression in reports; strings do not continue past the end of a line.
int depth_after(std::string_view text, int depth) {
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
        } else if (c == ';') {
            break;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && depth > 0) {
            --depth;
        }
    }
    return depth;
}

// The text with the blanks that stand right before a newline taken out: the
// notation ends every scalar with a blank, which documents cannot keep.
std::string without_blanks_at_line_ends(const std::string& text) {
    std::string out;
    for (char ch : text) {
        if (ch == '\n') {
            while (!out.empty() && out.back() == ' ') out.pop_back();
        }
        out += ch;
    }
    return out;
}

Case parse(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw CaseError{0, "cannot read the case file"};
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string content = buffer.str();

    Case c;
    c.path = path;
    bool header = true;        // still in the leading comment lines
    bool in_end = false;       // after "; at end of input:"
    bool after_error = false;  // backtrace lines may follow
    bool seen_exit = false;
    size_t start = 0;
    for (int number = 1; start < content.size(); ++number) {
        size_t end = content.find('\n', start);
        const bool newline = end != std::string::npos;
        if (!newline) end = content.size();
        const std::string raw = content.substr(start, end - start);
        start = end + 1;

        std::string text;
        const bool comment = starts_with(raw, ";");
        auto expect = [&](const std::string& bytes) {
            if (in_end) {
                c.at_end += bytes;
            } else if (c.lines.empty()) {
                throw CaseError{number, "an expectation before any line of input"};
            } else if (c.exit_after >= 0 && c.exit_after != static_cast<int>(c.lines.size()) - 1) {
                throw CaseError{number, "an expectation for a line kx never reads (the session has ended)"};
            } else {
                c.lines.back().expected += bytes;
            }
        };
        auto feed = [&](std::string line_text, Kind kind) {
            if (in_end) throw CaseError{number, "a line of input after \"; at end of input:\""};
            Line l;
            l.number = number;
            l.text = std::move(line_text);
            l.newline = newline;
            l.kind = kind;
            c.lines.push_back(std::move(l));
        };

        if (comment && after_error && backtrace_line(raw, text)) {
            expect(text + "\n");
            continue;
        }
        after_error = false;
        if (!comment) {
            bool blank = raw.find_first_not_of(" \t") == std::string::npos;
            if (!blank) header = false;
            feed(raw, blank ? Kind::Comment : Kind::Code);
        } else if (tagged(raw, "; =>", text)) {
            expect(text + "\n");
        } else if (tagged(raw, "; out:", text)) {
            expect(unquote(text, number));
        } else if (tagged(raw, "; raw:", text)) {
            expect(text);
        } else if (tagged(raw, "; error:", text) && !text.empty()) {
            expect("\nerror: " + text + "\n");
            after_error = true;
        } else if (tagged(raw, "; exit:", text)) {
            char* stop = nullptr;
            long status = std::strtol(text.c_str(), &stop, 10);
            if (text.empty() || *stop != '\0' || status < 0 || status > 255) {
                throw CaseError{number, "exit: takes a status from 0 to 255"};
            }
            if (seen_exit) throw CaseError{number, "a second exit: expectation"};
            seen_exit = true;
            c.exit_status = static_cast<int>(status);
            if (!in_end) {
                if (c.lines.empty()) throw CaseError{number, "an exit: expectation before any line of input"};
                c.exit_after = static_cast<int>(c.lines.size()) - 1;
            }
        } else if (raw == "; at end of input:") {
            if (in_end || c.exit_after >= 0) throw CaseError{number, "the session already has its end"};
            in_end = true;
            c.at_end.clear();
        } else if (tagged(raw, "; input:", text)) {
            feed(text, Kind::Input);
        } else if (tagged(raw, "; answer:", text)) {
            feed(text, Kind::Answer);
        } else if (looks_like_expectation(raw)) {
            throw CaseError{number, "malformed expectation: " + raw};
        } else {
            if (raw == "; no-stress") {
                if (!header) throw CaseError{number, "\"; no-stress\" belongs to the leading comment lines"};
                c.no_stress = true;
            }
            if (raw == "; loose-blanks") {
                if (!header) throw CaseError{number, "\"; loose-blanks\" belongs to the leading comment lines"};
                c.loose_blanks = true;
            }
            if (tagged(raw, "; args:", text)) {
                if (!header) throw CaseError{number, "\"; args:\" belongs to the leading comment lines"};
                std::istringstream words(text);
                for (std::string w; words >> w;) c.args.push_back(w);
            }
            feed(raw, Kind::Comment);
        }
    }

    if (c.loose_blanks) {
        for (Line& l : c.lines) l.expected = without_blanks_at_line_ends(l.expected);
        c.at_end = without_blanks_at_line_ends(c.at_end);
    }

    // Group the lines of each expression for the reports.
    int depth = 0, unit = 0, code_unit = 0;
    for (size_t i = 0; i < c.lines.size(); ++i) {
        Line& l = c.lines[i];
        if (l.kind == Kind::Input || l.kind == Kind::Answer) {
            l.unit = code_unit;
            continue;
        }
        if (depth == 0) {
            unit = static_cast<int>(i);
            if (l.kind == Kind::Code) code_unit = unit;
        }
        l.unit = unit;
        if (l.kind == Kind::Code) depth = depth_after(l.text, depth);
    }
    return c;
}

struct Run {
    std::string output;
    int status = -1;  // exit status, or -1 when ended by a signal
    int signal = 0;
};

Run run_kx(const std::string& kx, const std::string& dir, const Case& c, bool stress) {
    std::string input;
    for (const Line& l : c.lines) input += l.text + (l.newline ? "\n" : "");
    FILE* in = std::tmpfile();
    if (in == nullptr || std::fwrite(input.data(), 1, input.size(), in) != input.size() ||
        std::fflush(in) != 0 || lseek(fileno(in), 0, SEEK_SET) != 0) {
        std::perror("run_case: input file");
        std::exit(2);
    }
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
        std::perror("run_case: pipe");
        std::exit(2);
    }
    std::vector<std::string> argv_s = {kx, "-n"};
    argv_s.insert(argv_s.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0) {
        std::perror("run_case: fork");
        std::exit(2);
    }
    if (pid == 0) {
        dup2(fileno(in), 0);
        dup2(pipe_fds[1], 1);
        dup2(pipe_fds[1], 2);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        setenv("KOWLIX_GC_STRESS", stress ? "1" : "0", 1);
        setenv("KOWLIX_HEAP_CHECK", stress ? "1" : "0", 1);
        if (chdir(dir.c_str()) != 0) {
            std::perror("run_case: chdir");
            _exit(127);
        }
        execv(kx.c_str(), argv.data());
        std::perror("run_case: exec");
        _exit(127);
    }
    close(pipe_fds[1]);
    std::fclose(in);
    Run run;
    char buf[65536];
    for (;;) {
        ssize_t n = read(pipe_fds[0], buf, sizeof buf);
        if (n > 0) {
            run.output.append(buf, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(pipe_fds[0]);
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(wstatus)) {
        run.status = WEXITSTATUS(wstatus);
    } else if (WIFSIGNALED(wstatus)) {
        run.signal = WTERMSIG(wstatus);
    }
    return run;
}

// Splits text into its lines, each with its newline, for showing.
std::vector<std::string> output_lines(std::string_view s) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < s.size()) {
        size_t end = s.find('\n', start);
        end = end == std::string_view::npos ? s.size() : end + 1;
        lines.emplace_back(s.substr(start, end - start));
        start = end;
    }
    return lines;
}

class Checker {
public:
    Checker(const Case& c, const Run& run) : c_(c), out_(run.output), run_(run) {}

    // True when every byte, every console read and the exit status agree.
    bool check() {
        const int read_lines = c_.exit_after >= 0 ? c_.exit_after + 1 : static_cast<int>(c_.lines.size());
        // Nothing comes before the first read.
        literal(-1, "", true);
        int i = 0;
        while (i < read_lines && !stopped_) {
            // The markers of this line and of the following lines without output
            // form one run; a line read at kx's own prompt may have none.
            int required = 0, optional = 0, first = i, last = i;
            for (;;) {
                if (marker_optional(last)) ++optional;
                else ++required;
                if (!c_.lines[last].expected.empty() || last + 1 >= read_lines) break;
                ++last;
            }
            markers(first, required, optional);
            if (stopped_) break;
            const int next = last + 1;
            const bool next_required = next < read_lines ? !optional_run_ahead(next, read_lines) : !end_read_optional();
            literal(last, c_.lines[last].expected, next_required);
            i = next;
            // After a difference the comparison goes on at the next read,
            // unless it is unclear which line kx reads there.
            if (resync_) {
                resync_ = false;
                if (i < read_lines ? marker_optional(i) : end_read_optional()) {
                    std::cout << "  (the rest of the output is not compared)\n";
                    stopped_ = true;
                }
            }
        }
        if (!stopped_) finish();
        return reports_ == 0;
    }

private:
    bool marker_optional(int i) const {
        if (c_.lines[i].kind == Kind::Answer) return true;
        return i > 0 && c_.lines[i - 1].kind == Kind::Answer;
    }

    // Whether kx may meet the end of the input without a fresh console read.
    bool end_read_optional() const {
        if (c_.exit_after >= 0) return false;
        return c_.lines.empty() ? false : !c_.lines.back().newline || c_.lines.back().kind == Kind::Answer;
    }

    // Whether the run of markers starting at line i may be empty.
    bool optional_run_ahead(int i, int read_lines) const {
        for (int k = i; k < read_lines; ++k) {
            if (!marker_optional(k)) return false;
            if (!c_.lines[k].expected.empty()) return true;
        }
        return false;
    }

    size_t next_marker(size_t from) const {
        size_t m = out_.find(kMarker, from);
        return m == std::string::npos ? out_.size() : m;
    }

    // A read beyond these is left to what follows, where it shows up as
    // output missing before it.
    void markers(int first, int required, int optional) {
        int count = 0;
        for (;;) {
            while (pos_ < out_.size() && out_[pos_] == kMarker && count < required + optional) {
                ++pos_;
                ++count;
            }
            if (count >= required || pos_ >= out_.size()) break;
            // Output between the reads of lines that expect none: it belongs
            // to the line read last.
            const int reached = first + count - 1;
            literal(reached, reached >= 0 ? c_.lines[reached].expected : "", true);
        }
        if (count < required) {
            const Line& missed = c_.lines[first + count];
            report(first + count - 1, "kx " + ended() + " without reading line " + std::to_string(missed.number) +
                                          ":\n    " + missed.text);
            stopped_ = true;
        }
    }

    // Output expected at this point, up to the next console read. With
    // must_end, a console read (or the end of the output) has to follow.
    void literal(int line, const std::string& expected, bool must_end) {
        const size_t from = pos_;
        const size_t chunk_end = next_marker(pos_);
        size_t k = 0;
        while (k < expected.size() && from + k < chunk_end && out_[from + k] == expected[k]) ++k;
        const bool matched = k == expected.size() && (!must_end || from + k == chunk_end);
        if (matched) {
            pos_ = from + k;
            return;
        }
        mismatch(line, expected, std::string_view(out_).substr(from, chunk_end - from), k, chunk_end);
        pos_ = chunk_end;
        resync_ = true;
    }

    void finish() {
        if (c_.exit_after < 0) {
            // Reads at the end of input, then what kx writes as the session ends.
            if (!end_read_optional() && (pos_ >= out_.size() || out_[pos_] != kMarker)) {
                report(static_cast<int>(c_.lines.size()) - 1,
                       "kx " + ended() + " before it reached the end of the input");
                return;
            }
            std::string rest;
            for (size_t k = pos_; k < out_.size(); ++k) {
                if (out_[k] != kMarker) rest += out_[k];
            }
            size_t k = 0;
            while (k < rest.size() && k < c_.at_end.size() && rest[k] == c_.at_end[k]) ++k;
            if (rest != c_.at_end) mismatch(-2, c_.at_end, rest, k, out_.size());
        } else if (pos_ < out_.size()) {
            report(c_.exit_after, "the session should end with this expression, but kx read on");
            return;
        }
        if (run_.status != c_.exit_status) {
            report(c_.exit_after >= 0 ? c_.exit_after : -2,
                   "exit status " + std::to_string(c_.exit_status) + " expected, but kx " + ended());
        }
    }

    std::string ended() const {
        if (run_.status < 0) return "was killed by signal " + std::to_string(run_.signal);
        return "exited with status " + std::to_string(run_.status);
    }

    // "file:line: " and the expression the line belongs to.
    std::string where(int line) const {
        std::ostringstream s;
        if (line == -1) {
            s << c_.path << ": before kx read the first line";
            return s.str();
        }
        if (line == -2) {
            s << c_.path << ": at end of input";
            return s.str();
        }
        const Line& l = c_.lines[line];
        const Line& head = c_.lines[l.unit];
        if (l.kind == Kind::Input || l.kind == Kind::Answer) {
            s << c_.path << ":" << l.number << ": " << (l.kind == Kind::Input ? "input " : "answer ") << quote(l.text)
              << " read by the expression at line " << head.number << ":\n    " << head.text;
        } else if (l.kind == Kind::Comment && l.unit == line) {
            s << c_.path << ":" << l.number << ": a line without an expression: " << l.text;
        } else {
            // An expression over several lines is shown from its first line.
            s << c_.path << ":" << head.number << ": " << head.text;
            for (int k = l.unit + 1; k <= line; ++k) {
                if (c_.lines[k].kind == Kind::Code || c_.lines[k].kind == Kind::Comment) s << "\n    " << c_.lines[k].text;
            }
        }
        return s.str();
    }

    void report(int line, const std::string& message) {
        if (++reports_ > kMaxReports) return;
        std::cout << "FAIL " << where(line) << "\n  " << message << "\n";
    }

    static void show(const char* title, const std::vector<std::string>& lines, size_t around) {
        std::cout << "  " << title << ":";
        if (lines.empty()) {
            std::cout << " nothing\n";
            return;
        }
        std::cout << "\n";
        const size_t from = around > 3 ? around - 3 : 0;
        const size_t to = std::min(lines.size(), around + 4);
        if (from > 0) std::cout << "    ... " << from << " line(s) before\n";
        for (size_t k = from; k < to; ++k) std::cout << "    " << quote(lines[k]) << "\n";
        if (to < lines.size()) std::cout << "    ... " << lines.size() - to << " more line(s)\n";
    }

    void mismatch(int line, std::string_view expected, std::string_view actual, size_t diff, size_t chunk_end) {
        if (++reports_ > kMaxReports) return;
        const size_t line_no = static_cast<size_t>(std::count(expected.begin(), expected.begin() + diff, '\n'));
        const size_t line_start = expected.substr(0, diff).rfind('\n');
        const size_t column = diff - (line_start == std::string_view::npos ? 0 : line_start + 1);
        std::cout << "FAIL " << where(line) << "\n  output differs at its line " << line_no + 1 << ", column "
                  << column + 1 << "\n";
        show("expected", output_lines(expected), line_no);
        show("actual", output_lines(actual), line_no);
        if (line != -2) {
            if (chunk_end < out_.size()) {
                std::cout << "  (then kx started reading the next console line)\n";
            } else {
                std::cout << "  (then kx " << ended() << ")\n";
            }
        }
    }

    const Case& c_;
    const std::string& out_;
    const Run& run_;
    size_t pos_ = 0;
    int reports_ = 0;
    bool stopped_ = false;
    bool resync_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    bool stress = false;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--stress") == 0) stress = true;
        else args.emplace_back(argv[i]);
    }
    if (args.size() != 3) {
        std::cerr << "usage: run_case [--stress] KX FIXTURES CASE.kx\n";
        return 2;
    }
    Case c;
    try {
        c = parse(args[2]);
    } catch (const CaseError& e) {
        std::cout << args[2] << ":" << e.line << ": " << e.message << "\n";
        return 2;
    }
    if (stress && c.no_stress) {
        std::cout << "skipped in stress mode\n";
        return kSkipped;
    }
    // kx runs in FIXTURES, so a relative path to it would no longer hold there.
    char* kx = realpath(args[0].c_str(), nullptr);
    if (kx == nullptr || access(kx, X_OK) != 0) {
        std::cerr << "run_case: cannot run " << args[0] << "\n";
        std::free(kx);
        return 2;
    }
    const std::string kx_path = kx;
    std::free(kx);
    Run run = run_kx(kx_path, args[1], c, stress);
    if (c.loose_blanks) run.output = without_blanks_at_line_ends(run.output);
    return Checker(c, run).check() ? 0 : 1;
}
