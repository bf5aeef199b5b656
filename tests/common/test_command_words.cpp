// The one table of command words: the client's help built from it, and the
// README and both manual pages listing exactly its words.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "common/command_words.h"

namespace {

// CTest's discovered C++ tests get only part of the test environment, so the
// source folder also comes in at build time.
std::string source_file(const std::string &name) {
    const char *root = getenv("TICKBOARD_SOURCE_DIR");
    std::ifstream in(std::string(root != nullptr ? root : TICKBOARD_SOURCE_ROOT) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The words the client's help lists (every word but hello), or every word.
std::set<std::string> listed_words(bool hidden_too = false) {
    std::set<std::string> words;
    for (size_t i = 0; i < command_word_count; i++)
        if (hidden_too || command_words[i].group != eHELP_HIDDEN) words.insert(command_words[i].word);
    return words;
}

// The first word of each row of the README's command table.
std::set<std::string> readme_command_rows(const std::string &readme) {
    std::set<std::string> words;
    size_t start = readme.find("### Commands");
    EXPECT_NE(start, std::string::npos);
    size_t end = readme.find("\n#", start + 1);
    std::string section = readme.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::regex row(R"(\n\| `([a-z_]+))");
    for (std::sregex_iterator it(section.begin(), section.end(), row), stop; it != stop; ++it) words.insert((*it)[1]);
    return words;
}

// The tag of each .TP entry in a manual page's COMMANDS section.
std::set<std::string> man_command_entries(const std::string &page) {
    std::set<std::string> words;
    size_t start = page.find("\n.SH COMMANDS");
    EXPECT_NE(start, std::string::npos);
    size_t end = page.find("\n.SH ", start + 1);
    std::string section = page.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::regex entry(R"(\n\.TP\n\.BI? ([a-z_]+))");
    for (std::sregex_iterator it(section.begin(), section.end(), entry), stop; it != stop; ++it)
        words.insert((*it)[1]);
    return words;
}

TEST(CommandWords, WordsAreUniqueAndFoundByName) {
    std::set<std::string> seen;
    for (size_t i = 0; i < command_word_count; i++) {
        const uCommandWord &w = command_words[i];
        EXPECT_TRUE(seen.insert(w.word).second) << w.word << " twice";
        EXPECT_EQ(find_command_word(w.word), &w);
        EXPECT_GT(w.op, eCMD_NO_OP);
        EXPECT_LE(w.op, eCMD_LAST);
    }
    EXPECT_EQ(find_command_word("Flush"), nullptr) << "words are case-sensitive";
    EXPECT_EQ(find_command_word("flush "), nullptr);
    EXPECT_EQ(find_command_word(nullptr), nullptr);
}

TEST(CommandWords, HelpListsTheGroupsInTheirOrder) {
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    ASSERT_NE(out, nullptr);
    print_command_help(out);
    fclose(out);
    std::string help(text, size);
    free(text);
    EXPECT_EQ(help.rfind("Server\n======\nshutdown - Shuts server down\n", 0), 0u) << help;
    EXPECT_NE(help.find("\n\nTimers\n======\ntimer_start|NAME_OF_TIMER - Starts timer named X\n"), std::string::npos);
    EXPECT_NE(help.find("\n\nCounters\n========\ncounter_inc|NAME_OF_COUNTER - Adds 1 to counter named X\n"),
              std::string::npos);
    EXPECT_EQ(help.find("hello"), std::string::npos) << "the client says hello itself";
    for (const std::string &w : listed_words()) EXPECT_NE(help.find("\n" + w), std::string::npos) << w;
    EXPECT_EQ(help.substr(help.size() - 2), "\n\n");
}

TEST(CommandWords, TheReadmeAndBothManualPagesListExactlyTheTablesWords) {
    const std::set<std::string> want = listed_words();
    std::string readme = source_file("README.md");
    EXPECT_EQ(readme_command_rows(readme), want) << "README.md's command table";
    // The server's page lists every word it takes, hello too; the client's
    // the words its help lists, and names hello, which it sends itself.
    std::string server_page = source_file("man/tickboard_server.1");
    EXPECT_EQ(man_command_entries(server_page), listed_words(true)) << "tickboard_server.1's COMMANDS section";
    std::string client_page = source_file("man/tickboard_client.1");
    EXPECT_EQ(man_command_entries(client_page), want) << "tickboard_client.1's COMMANDS section";
    EXPECT_NE(client_page.find("hello"), std::string::npos);
    EXPECT_NE(readme.find("\"hello\""), std::string::npos);
}

}  // namespace
