// doc_cases - runs the examples of a document through run_case, so that what
// the document shows kx doing is what kx does.
//
// usage: doc_cases [--stress] [--per-section] [--path DIR]... RUN_CASE KX DOC.md
//
// Every fenced block whose info string is `kx` is part of a session in the
// script-case format (tests/scripts/README.md); a block whose info string
// ends in `file=NAME` (`kx file=spec.kx`, `text file=spec.ntn`) is not run
// but written as the file NAME, which the sessions may load. The whole
// document is one session, or with --per-section each `## ` section is one.
// The sessions run with blanks at line ends left out of the comparison (a
// document cannot keep them) in a fresh directory that holds the files;
// --path puts DIR in front of PATH (for programs the examples run, such as
// seca). On a failure the directory is kept for a look at the cases.
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Session {
    std::string title;
    int first_line = 0;
    std::string text;  // the case file
    bool has_code = false;
};

struct FileBlock {
    std::string name;
    std::string text;
};

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

std::string slug(const std::string& title) {
    std::string s;
    for (char ch : title) {
        if (std::isalnum(static_cast<unsigned char>(ch))) s += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        else if (!s.empty() && s.back() != '-') s += '-';
    }
    while (!s.empty() && s.back() == '-') s.pop_back();
    return s.empty() ? "session" : s;
}

// Splits the document into its sessions and its files.
bool split(const std::string& doc, bool per_section, std::vector<Session>& sessions,
           std::vector<FileBlock>& files) {
    std::ifstream in(doc);
    if (!in) {
        std::cerr << "doc_cases: cannot read " << doc << "\n";
        return false;
    }
    const std::string doc_name = fs::path(doc).filename().string();
    sessions.push_back(Session{"all", 1, {}, false});
    enum class In { Text, Session, File, Other } state = In::Text;
    std::string line;
    int number = 0, block_start = 0;
    while (std::getline(in, line)) {
        ++number;
        if (state == In::Text) {
            if (per_section && starts_with(line, "## ")) {
                sessions.push_back(Session{line.substr(3), number, {}, false});
            } else if (line == "```kx") {
                state = In::Session;
                block_start = number;
                sessions.back().text += "; " + doc_name + ":" + std::to_string(number + 1) + "\n";
            } else if (starts_with(line, "```") && line.find(" file=") != std::string::npos) {
                state = In::File;
                files.push_back(FileBlock{line.substr(line.find(" file=") + 6), {}});
                block_start = number;
            } else if (starts_with(line, "```")) {
                state = In::Other;
                block_start = number;
            }
        } else if (line == "```") {
            state = In::Text;
        } else if (state == In::Session) {
            sessions.back().text += line + "\n";
            if (!starts_with(line, ";") && line.find_first_not_of(" \t") != std::string::npos) {
                sessions.back().has_code = true;
            }
        } else if (state == In::File) {
            files.back().text += line + "\n";
        }
    }
    if (state != In::Text) {
        std::cerr << doc << ":" << block_start << ": the block is not closed\n";
        return false;
    }
    return true;
}

int run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::fflush(stdout);
    std::cout.flush();
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        execv(args[0], args.data());
        std::perror("doc_cases: exec");
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    bool stress = false, per_section = false;
    std::vector<std::string> paths, rest;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--stress") == 0) stress = true;
        else if (std::strcmp(argv[i], "--per-section") == 0) per_section = true;
        else if (std::strcmp(argv[i], "--path") == 0 && i + 1 < argc) paths.emplace_back(argv[++i]);
        else rest.emplace_back(argv[i]);
    }
    if (rest.size() != 3) {
        std::cerr << "usage: doc_cases [--stress] [--per-section] [--path DIR]... RUN_CASE KX DOC.md\n";
        return 2;
    }
    const std::string run_case = fs::absolute(rest[0]).string();
    const std::string kx = fs::absolute(rest[1]).string();
    const std::string doc = rest[2];

    std::vector<Session> sessions;
    std::vector<FileBlock> files;
    if (!split(doc, per_section, sessions, files)) return 2;

    if (!paths.empty()) {
        std::string path;
        for (const std::string& p : paths) path += fs::absolute(p).string() + ":";
        const char* old = std::getenv("PATH");
        path += old != nullptr ? old : "/usr/bin:/bin";
        setenv("PATH", path.c_str(), 1);
    }

    std::string dir_template = (fs::temp_directory_path() / "kx-doc-XXXXXX").string();
    if (mkdtemp(dir_template.data()) == nullptr) {
        std::perror("doc_cases: mkdtemp");
        return 2;
    }
    const fs::path dir = dir_template;
    for (const FileBlock& f : files) {
        std::ofstream(dir / f.name, std::ios::binary) << f.text;
    }
    fs::create_directory(dir / "cases");

    int failed = 0, ran = 0;
    for (size_t i = 0; i < sessions.size(); ++i) {
        const Session& s = sessions[i];
        if (!s.has_code) continue;
        std::string number = std::to_string(i);
        if (number.size() < 2) number.insert(0, "0");
        const fs::path case_path = dir / "cases" / (number + "-" + slug(s.title) + ".kx");
        std::ofstream(case_path, std::ios::binary) << "; loose-blanks\n" << s.text;
        std::vector<std::string> command = {run_case};
        if (stress) command.emplace_back("--stress");
        command.insert(command.end(), {kx, dir.string(), case_path.string()});
        const int status = run(command);
        ++ran;
        if (status == 77) continue;
        if (status != 0) {
            std::cout << doc << ":" << s.first_line << ": the examples of \"" << s.title << "\" fail (case "
                      << case_path.string() << ")\n";
            ++failed;
        }
    }
    if (ran == 0) {
        std::cout << doc << ": no examples\n";
        failed = 1;
    }
    if (failed == 0) {
        fs::remove_all(dir);
    } else {
        std::cout << "the files and cases are in " << dir.string() << "\n";
    }
    return failed == 0 ? 0 : 1;
}
