#include <gtest/gtest.h>

#include <string>

#include "resource/KVResourceLoader.h"
#include "resource/ResourceReaders.h"
#include "resource/SourceText.h"

namespace {

struct ClassifyCase {
  const char* Source;
  int32_t Type;
};

TEST(SourceClassifierTest, SourcesAreClassifiedInOrderOfTheTests) {
  const ClassifyCase cases[] = {
      {"#101", SourceType::Application},
      {"#", SourceType::Application},
      {"#http://host/x", SourceType::Application},
      {"d:\\data\\x.dxl", SourceType::File},
      {"D:\\data\\x.dxl", SourceType::File},
      {"d:", SourceType::File},
      {"file://c:/data/x.dxl", SourceType::File},
      {"FILE:///srv/design/x.dxl", SourceType::File},
      {"file://x", SourceType::File},
      {"file://", SourceType::Url},
      {"http://host/x.dxl", SourceType::Url},
      {"https://host/x.dxl", SourceType::Url},
      {"ftp://host/x.dxl", SourceType::Url},
      {"", SourceType::Unrecognised},
      {"data.dxl", SourceType::Unrecognised},
      {"/srv/design/x.dxl", SourceType::Unrecognised},
      {"1:x", SourceType::Unrecognised},
      {nullptr, SourceType::Unrecognised},
  };
  for (const ClassifyCase& c : cases) {
    EXPECT_EQ(c.Type, ClassifySource(c.Source)) << (c.Source != nullptr ? c.Source : "(null)");
  }
}

TEST(SourceClassifierTest, AFileSourceLosesItsSchemeOnly) {
  EXPECT_STREQ("c:/data/x.dxl", FileSourcePath("file://c:/data/x.dxl"));
  EXPECT_STREQ("/srv/x.dxl", FileSourcePath("File:///srv/x.dxl"));
  EXPECT_STREQ("d:\\data\\x.dxl", FileSourcePath("d:\\data\\x.dxl"));
}

struct MaskCase {
  const char* Source;
  const char* Shown;
};

TEST(SourceClassifierTest, APasswordInASourceIsMasked) {
  const MaskCase cases[] = {
      {"https://user:secret@host/design/x.dxl", "https://user:***@host/design/x.dxl"},
      {"http://user:s3:cr@t@host:8080/x?a=b@c", "http://user:***@host:8080/x?a=b@c"},
      {"http://user@host/x", "http://user@host/x"},
      {"http://host/x?mail=a:b@c", "http://host/x?mail=a:b@c"},
      {"http://:pw@host/", "http://:***@host/"},
      {"#101", "#101"},
      {"d:\\data\\x.dxl", "d:\\data\\x.dxl"},
      {"file://user:secret@/srv/x.dxl", "file://user:***@/srv/x.dxl"},
      {"user:secret@/srv/x.dxl", "user:***@/srv/x.dxl"},
      {"user:secret@host/x", "user:***@host/x"},
      {"d:\\mail\\a:b@c.dxl", "d:\\mail\\a:b@c.dxl"},
      {"c:/data/a:b@c.dxl", "c:/data/a:b@c.dxl"},
      {"", ""},
  };
  for (const MaskCase& c : cases) {
    char shown[256];
    MaskSourcePassword(c.Source, shown, sizeof shown);
    EXPECT_STREQ(c.Shown, shown) << c.Source;
  }
}

TEST(SourceClassifierTest, AMaskedSourceIsCutToItsBuffer) {
  char shown[16];
  MaskSourcePassword("https://user:secret@host/design/x.dxl", shown, sizeof shown);
  EXPECT_STREQ("https://user:**", shown);
  MaskSourcePassword("http://host/a/long/path", shown, sizeof shown);
  EXPECT_STREQ("http://host/a/l", shown);
}

}  // namespace
