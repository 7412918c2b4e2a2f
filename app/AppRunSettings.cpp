/*
 * Turns the command line into the settings of a run and prints the usage text and the messages
 * about it. The constructor drives the whole sequence, so the object is complete, or marked not
 * Valid, once it is built. Parsing reports its result in two ways: the return value becomes Valid,
 * while Proceed tells whether there is a run to start. RunProgram tests Proceed before Valid, so a
 * request for the usage ends in success and a bad command line in failure.
 */
#include "app/AppRunSettings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/LineSink.h"
#include "platform/VisibleText.h"

namespace {

// The "%s" keeps percent signs in the argument, such as the %20 of a URL, from being read as
// format directives.
void CopyArgument(char* out, size_t size, const char* argument) {
  std::snprintf(out, size, "%s", argument);
}

const char* LevelName(int32_t level) {
  switch (level) {
    case LogLevel::Normal: return "Normal";
    case LogLevel::Verbose: return "Verbose";
    case LogLevel::Trace: return "Trace";
    default: return "Debug";
  }
}

}  // namespace

AppRunSettings::AppRunSettings(int argc, char** argv, LineSink& lines) : Lines_(lines) {
  // SetDefaults returns 1, so the parse always runs, and it must come second or the defaults would
  // overwrite what was parsed.
  if (SetDefaults() != 0) Valid = ParseCommandLine(argc, argv);
  if (Valid && LogLevel > LogLevel::Normal) ReportSettings();
}

int AppRunSettings::SetDefaults() {
  TargetServer[0] = '\0';
  ManifestURL[0] = '\0';
  CreateDatabase = 1;
  UpdateDesign = 0;
  SignElements = 0;
  // An existing target is refused rather than silently taken over.
  ReuseExistingDatabase = 0;
  TrapMask = 0;
  LogLevel = LogLevel::Normal;
  TraceFilter = 0;
  return 1;
}

int AppRunSettings::ParseCommandLine(int argc, char** argv) {
  char message[512];
  Proceed = 1;
  // Tested before the count of arguments, which would otherwise reject a lone "-?" as a missing
  // name.
  if (argc == 2 && std::strcmp(argv[1], "-?") == 0) {
    ShowUsage();
    Proceed = 0;
    return 1;
  }
  // No field could hold a longer argument; cutting it would change its meaning.
  for (int i = 1; i < argc; ++i) {
    // 255 characters and the terminator just fill the 256 bytes of ManifestURL and of the switch
    // buffer below.
    if (std::strlen(argv[i]) > static_cast<size_t>(MaxArgumentLength)) {
      std::snprintf(message, sizeof message, "QMB0041E: Argument %i is longer than %i characters.", i,
                    MaxArgumentLength);
      PrintLine(message);
      return 0;
    }
  }
  if (argc < 4) {
    PrintLine("QMB0050E: Control database name is missing.");
    ShowUsage();
    return 0;
  }
  CopyArgument(TargetServer, sizeof TargetServer, argv[1]);
  CopyArgument(TargetDbName, sizeof TargetDbName, argv[2]);
  CopyArgument(ManifestURL, sizeof ManifestURL, argv[3]);
  // A leading dash means a switch stands where a name belongs: "Local -U URL" has enough arguments
  // but is refused here.
  if (TargetServer[0] == '-' || TargetDbName[0] == '-' || ManifestURL[0] == '-') {
    PrintLine("QMB0050E: Control database name is missing.");
    ShowUsage();
    return 0;
  }
  // Without a name the target would be the data directory itself.
  if (TargetDbName[0] == '\0') {
    PrintLine("QMB0042E: The target database name is empty.");
    return 0;
  }
  for (int i = 4; i < argc; ++i) {
    char argument[MaxArgumentLength + 1];
    CopyArgument(argument, sizeof argument, argv[i]);
    // Text without a dash is reported and skipped, and the command line stays usable; an argument
    // beginning with '=' is skipped silently.
    if (argument[0] == '-') {
      if (argument[1] == '?') {
        ShowUsage();
        Proceed = 0;
        break;
      }
      ApplySwitch(argument);
    } else if (argument[0] != '=') {
      std::snprintf(message, sizeof message, "QMB0051E: Inavlid parameter '%s' has been ignored.", argument);
      PrintLine(message);
    }
  }
  return 1;
}

// Only the letter after the dash selects the switch, in either case, so "-Verbose" acts as "-V".
// Among the level switches the last one wins.
void AppRunSettings::ApplySwitch(const char* argument) {
  switch (argument[1]) {
    case 'Z':
    case 'z':
      if (argument[2] == ':') {
        // The number starts at index 3: "-Z:5" gives 5, and text without digits gives 0. Without
        // the colon the switch is reported as ignored.
        TrapMask = std::atoi(argument + 3);
        return;
      }
      break;
    case 'V':
    case 'v':
      LogLevel = LogLevel::Verbose;
      return;
    case 'D':
    case 'd':
      LogLevel = LogLevel::Debug;
      return;
    case 'T':
    case 't':
      LogLevel = LogLevel::Trace;
      if (argument[2] == ':') TraceFilter = std::atoi(argument + 3);
      return;
    case 'U':
    case 'u':
      CreateDatabase = 0;
      UpdateDesign = 1;
      return;
    case 'S':
    case 's':
      SignElements = 1;
      return;
    default:
      break;
  }
  char message[512];
  std::snprintf(message, sizeof message, "QMB0052E: Inavlid switch '%s' has been ignored.", argument);
  PrintLine(message);
}

void AppRunSettings::ShowUsage() {
  PrintLine("Usage:");
  PrintLine("Tesseld TargetServer TargetDbName ManifestURL [-V|T|D][-U]");
  PrintLine("  TargetServer - Name of the server on which to create the database | 'Local'.");
  PrintLine("  TargetDbName - Name database to create (relative to the notes data directory).");
  PrintLine("  ManifestURL - URL of the Design Manifest for this database.");
  PrintLine("  [-V]|[-T]|[-D] - Optional switch - Set logging level to Verbose, Trace or Debug.");
  PrintLine("  [-U] - Optional switch Update the design of an existing database.");
  PrintLine("  [-S] - Optional switch Sign the ndesign elements.");
  PrintLine("  [-Z:nnn] - Optional switch set traps in the mainline code.");
}

void AppRunSettings::ReportSettings() {
  char message[512];
  std::snprintf(message, sizeof message, "QMB0053I: Logging level is set to %s.", LevelName(LogLevel));
  PrintLine(message);
  if (UpdateDesign) PrintLine("QMB0054I: This run will attempt to update the design of an existing database.");
}

// The temporary string lives until the end of the full expression, so its c_str() stays valid
// throughout WriteLine.
void AppRunSettings::PrintLine(const char* text) { Lines_.WriteLine(VisibleText(text).c_str()); }
