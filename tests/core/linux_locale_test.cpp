// The Linux reader of the user's number and currency settings, against a
// locale compiled into a private folder (LOCPATH) so the test needs no
// system-wide locale.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "Locale.h"
#include "Qelcurredit.h"

extern char** environ;

namespace tessary {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class LinuxLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tessary-locale-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Compiles `name` (e.g. "fr_FR") for UTF-8 into the private folder.
  bool Compile(const std::string& name) {
    if (!fs::exists("/usr/share/i18n/locales/" + name)) return false;
    const std::string out = (dir_ / (name + ".UTF-8")).string();
    std::string argv0 = "localedef", i = "-i", f = "-f", utf8 = "UTF-8";
    std::string input = name;
    std::string target = out;
    char* argv[] = {argv0.data(), i.data(), input.data(), f.data(), utf8.data(), target.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "localedef", nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return fs::exists(out);
  }

  fs::path dir_;
};

TEST_F(LinuxLocale, ReadsSeparatorsAndCurrencyOfTheUsersLocale) {
  if (!Compile("fr_FR")) GTEST_SKIP() << "localedef or the fr_FR source is missing";
  const ScopedEnv locpath("LOCPATH", dir_.string());
  const ScopedEnv all("LC_ALL", "fr_FR.UTF-8");
  const TLocaleSettings s = ReadUserLocale();
  EXPECT_EQ(s.DecimalSeparator, ",");
  EXPECT_EQ(s.ThousandSeparator, "\u202f");
  EXPECT_EQ(s.CurrencyString, "€");
  EXPECT_EQ(s.CurrencyDecimals, 2);
  EXPECT_EQ(s.CurrencyFormat, 3);

  // The field built on it: the currency pattern, grouping and the conversion.
  const UserLocaleSource source;
  TQelCurrencyEdit edit(source);
  EXPECT_EQ(edit.DisplayFormat(), ",0.00 €;-,0.00 €");
  edit.SetValue(12345678900);
  EXPECT_EQ(edit.DisplayText(), "1\u202f234\u202f567,89 €");
  edit.EditorTextChanged("1\u202f234,5");
  EXPECT_EQ(edit.Value(), 12345000);
}

TEST_F(LinuxLocale, PlainCAndMissingLocales) {
  const ScopedEnv locpath("LOCPATH", dir_.string());
  for (const char* name : {"C", "xx_XX.UTF-8"}) {
    SCOPED_TRACE(name);
    const ScopedEnv all("LC_ALL", name);
    const TLocaleSettings s = ReadUserLocale();
    EXPECT_EQ(s.DecimalSeparator, ".");
    EXPECT_EQ(s.ThousandSeparator, "");
    EXPECT_EQ(s.CurrencyString, "");
    EXPECT_EQ(s.CurrencyDecimals, 2);
    EXPECT_EQ(s.CurrencyFormat, 0);
  }
}

}  // namespace
}  // namespace tessary
