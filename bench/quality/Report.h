// Collects the quality tool's output: CSV sections and Markdown tables, printed at the end and, when asked, written
// to files ready to paste into bench/README.md.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace kelvo {
namespace quality {

inline std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
inline std::string format(const char* pattern, ...)
{
  char text[1024];
  va_list args;
  va_start(args, pattern);
  std::vsnprintf(text, sizeof text, pattern, args);
  va_end(args);
  return text;
}

class Report
{
public:
  void csv(const std::string& line) { mCsv += line + "\n"; }
  void markdown(const std::string& line) { mMarkdown += line + "\n"; }

  /** A Markdown table: a heading line, the header row, and the rows. */
  void table(const std::string& heading, const std::vector<std::string>& header,
             const std::vector<std::vector<std::string>>& rows)
  {
    markdown("");
    markdown(heading);
    markdown("");
    markdown(row(header));
    std::string rule = "|";
    for (size_t i = 0; i < header.size(); ++i)
      rule += "---|";
    markdown(rule);
    for (const auto& cells : rows)
      markdown(row(cells));
  }

  void print() const
  {
    std::fputs(mCsv.c_str(), stdout);
    std::fputs("\n", stdout);
    std::fputs(mMarkdown.c_str(), stdout);
  }

  /** Writes quality.csv and quality.md into the directory; false if either cannot be written. */
  bool write(const std::string& directory) const
  {
    return writeFile(directory + "/quality.csv", mCsv) && writeFile(directory + "/quality.md", mMarkdown);
  }

private:
  std::string mCsv, mMarkdown;

  static std::string row(const std::vector<std::string>& cells)
  {
    std::string line = "|";
    for (const std::string& cell : cells)
      line += " " + cell + " |";
    return line;
  }
  static bool writeFile(const std::string& path, const std::string& text)
  {
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
      return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
  }
};

}
} // namespace kelvo::quality
