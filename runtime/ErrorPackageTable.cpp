/*
 * Maps ranges of status codes to the names of the packages that own them. The rows hold just the
 * first code of each range, so a range ends where the next row begins, and the rows must stay in
 * ascending order of base for that to hold. For example, 0x0259 lies between 0x0200 and 0x0300 and
 * so belongs to "NSF", at offset 0x59 from its base. The last row, 0x4000 "Invalid", gives the row
 * before it an upper end. The rows and the table that wraps them are constants private to this
 * unit, and other code reaches them through a pointer to the one shared table.
 */
#include "runtime/StatusText.h"

namespace {

// Each package owns the codes from its base up to the next base.
const ErrorPackageRow PackageRows[] = {
    {0x0000, "MAIN"}, {0x0040, "CCONSOLE"}, {0x0060, "MAILMISC3"}, {0x0080, "MINDER"}, {0x00E0, "SERVER3"},
    {0x0100, "OS"}, {0x0200, "NSF"}, {0x0300, "NIF"}, {0x0380, "NSF2"}, {0x0400, "MISC"}, {0x04C0, "SERVER2"},
    {0x04F0, "THUNK"}, {0x0500, "FORMULA"}, {0x0580, "NSF8"}, {0x0600, "ODS"}, {0x0630, "LSXUI4"},
    {0x0660, "AGENTS2"}, {0x0680, "SCHUI"}, {0x06A0, "BERT"}, {0x06C0, "PLUGINS"}, {0x06D0, "IMAIL"},
    {0x0700, "PKIX"}, {0x0760, "GT"}, {0x0780, "NIF2"}, {0x0800, "CLIENT"}, {0x0830, "LSXUI3"},
    {0x0840, "APC"}, {0x0860, "DBMISC2"}, {0x0870, "TASK_LOADER"}, {0x0880, "MAILMISC4"}, {0x0900, "SERVER"},
    {0x0A00, "NETWORK"}, {0x0B00, "WMISC_ERR"}, {0x0B80, "ACTION"}, {0x0BC0, "ACTIONPANE"},
    {0x0C00, "EDIT_ERR"}, {0x0D00, "VIEW_ERR"}, {0x0E00, "MAIL"}, {0x0E40, "BSAFE3"}, {0x0E60, "BSAFE4"},
    {0x0E80, "CONV"}, {0x0EA0, "NSF4"}, {0x0EC0, "FRAMDES"}, {0x0EE0, "NETWORK3"}, {0x0F00, "FT"},
    {0x0F40, "BSAFE5"}, {0x0F50, "DBMISC"}, {0x0F80, "NETWORK2"}, {0x1000, "DEBUG"}, {0x1040, "SSL"},
    {0x1050, "SERVER4"}, {0x1060, "BOOKMARK"}, {0x1070, "NSF5"}, {0x1080, "NEM_ERR"}, {0x1100, "ROUTER"},
    {0x1150, "MAILMAN"}, {0x1170, "ROUTER2"}, {0x11B0, "LSBE"}, {0x11E0, "LSDO"}, {0x11F0, "LSXDB2"},
    {0x1200, "REG2"}, {0x1280, "LSIDE"}, {0x12D0, "HTML"}, {0x12F0, "SERVER5"}, {0x1300, "LOG"},
    {0x1380, "NSF3"}, {0x1400, "XPC"}, {0x1500, "EVENT"}, {0x1530, "FIDE"}, {0x1550, "NETWORK4"},
    {0x1560, "MAILMISC2"}, {0x1580, "BCASE"}, {0x15E0, "SECURE2"}, {0x15F0, "BSAFE6"}, {0x1600, "REPL"},
    {0x16C8, "ADMIN_ERR2"}, {0x1700, "BSAFE"}, {0x1798, "SERVER7"}, {0x1800, "DESK_ERR"}, {0x1900, "SECURE"},
    {0x1A00, "AGENT"}, {0x1A50, "CCONSOLE2"}, {0x1A60, "PLAT_STAT_ERR"}, {0x1A70, "AGENT1"},
    {0x1A80, "AGENTS3"}, {0x1AB0, "AGENT2"}, {0x1B00, "XML"}, {0x1C00, "NETDRV"}, {0x1D00, "IMPORT"},
    {0x1E00, "EXPORT"}, {0x1F00, "LSXUI2"}, {0x2000, "REG"}, {0x2100, "NATIVE_OS"}, {0x2900, "NSE"},
    {0x29B0, "NSF6"}, {0x29C0, "PERFSTAT"}, {0x29E0, "MISC2"}, {0x2A00, "NETDRVLCL"}, {0x2B00, "NTI"},
    {0x2C00, "VIEWMAP"}, {0x2CF0, "BSAFE2"}, {0x2D00, "REPL2"}, {0x2D80, "RDBGERR"}, {0x2E00, "AGENTS"},
    {0x2E80, "DESK_ERR2"}, {0x2F00, "LSCRIPT"}, {0x2F80, "LSXUI"}, {0x3000, "DSGN"}, {0x3040, "SERVER6"},
    {0x3080, "ADMIN_ERR"}, {0x3100, "DBD"}, {0x31B8, "COMPILER7"}, {0x31C8, "NEWS"}, {0x31D8, "IMAIL_EXT"},
    {0x31F0, "DAEMON"}, {0x3200, "COMPILER8"}, {0x3300, "ADDIN"}, {0x3400, "EDIT_ERR2"}, {0x3500, "LSCRIPT2"},
    {0x3580, "ADMIN_ERR3"}, {0x35C0, "DSGN2"}, {0x3600, "GRMISC"}, {0x3620, "VIMSMI"}, {0x3640, "WEB"},
    {0x3700, "ADDIN2"}, {0x3800, "NSF9"}, {0x3900, "DESK_ERR4"}, {0x3980, "ORB"}, {0x39C0, "LSXUI5"},
    {0x3A00, "HTTP"}, {0x3AC8, "POP3"}, {0x3ADC, "MAILMISC"}, {0x3AE0, "SMTP"}, {0x3AF2, "MAILMISC1"},
    {0x3B00, "DB2NSF"}, {0x3C00, "TOOLBAR"}, {0x3D00, "OLE_ERR"}, {0x3D40, "MISC3"}, {0x3D60, "NSF7"},
    {0x3D80, "NETWORK5"}, {0x3DA0, "DESK_ERR3"}, {0x3DE0, "EVENT2"}, {0x3E00, "JAVAWRAP"},
    {0x3E40, "ASSISTANT_ERR"}, {0x3E80, "JSWRAP"}, {0x3EC0, "PRINT_ERR"}, {0x3F00, "EDIT_ERR3"},
    {0x4000, "Invalid"},
};

// The count is worked out from the array, so a new row needs no second edit here. It includes the
// closing "Invalid" row.
const ErrorPackageTable Table = {PackageRows, static_cast<int>(sizeof PackageRows / sizeof PackageRows[0])};

}  // namespace

// The table has static storage, so the pointer stays valid for the whole run and the receiver must
// not free it.
const ErrorPackageTable* GetErrorPackageTable() { return &Table; }
