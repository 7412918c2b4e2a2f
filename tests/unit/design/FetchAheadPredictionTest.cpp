// What the design manager tells the HTTP client the run will download: the
// elements' URLs in the order the run asks for them, without those it
// predicts the run skips, and nothing at all with FetchAhead=0.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/posix/FetchAheadWindow.h"
#include "tests/unit/design/DesignTestBed.h"

namespace {

using Urls = std::vector<std::string>;

std::string Url(const std::string& name) { return "http://127.0.0.1:1/" + name + ".dxl"; }

// An element: its name, its type, its extra attributes and its file's name.
struct Element {
  std::string Name;
  std::string Type;
  std::string Attributes;
  std::string File;
};

std::string Manifest(const std::vector<std::pair<std::string, std::vector<Element>>>& sets) {
  std::string text = "<DESIGNMANIFEST NAME=\"Ahead\" VERSION=\"1.0\">\n";
  for (const auto& [name, elements] : sets) {
    text += "<DESIGNSET NAME=\"" + name + "\">\n";
    for (const Element& e : elements)
      text += "<DESIGNELEMENT NAME=\"" + e.Name + "\" TYPE=\"" + e.Type + "\"" + e.Attributes + ">\n" +
              (e.File.rfind("file:", 0) == 0 ? e.File : Url(e.File)) + "\n</DESIGNELEMENT>\n";
    text += "</DESIGNSET>\n";
  }
  return text + "</DESIGNMANIFEST>\n";
}

const char* const Required = " UNID=\"0123456789ABCDEF0123456789ABCDEF\" REQUNIDMATCH=\"1\"";

TEST(FetchAheadPredictionTest, ACreatingRunSkipsRequiredElementsAndRepeats) {
  DesignTestBed bed;
  ASSERT_TRUE(bed.ParseManifest(Manifest({
      {"One",
       {{"Main", "FORM", "", "main"},
        {"Needed", "FORM", Required, "needed"},
        {"MAIN", "FORM", "", "main-again"},
        {"Main", "VIEW", "", "main-view"},
        {"Icon", "DBICON", "", "icon"},
        {"Icon", "DBICON", "", "icon-again"},
        {"Local", "FORM", "", "file:///data/local.dxl"}}},
      {"Two", {{"Other", "PAGE", "", "other"}}},
      // A second set of that name: the first is applied again, all repeats.
      {"One", {{"Never", "FORM", "", "never"}}},
  })));
  bed.Manager->ApplyAllDesignSets();
  EXPECT_EQ(bed.Http.ExpectedUrls(),
            (Urls{Url("main"), Url("main-view"), Url("icon"), Url("icon-again"), Url("other"), Url("icon"),
                  Url("icon-again")}));
  // The run stopped at its first element: the window was ended.
  EXPECT_EQ(bed.Http.Calls(HttpOp::ExpectRequests), 2u);
  EXPECT_FALSE(bed.Curl.Window().Running());
}

TEST(FetchAheadPredictionTest, AnUpdateRunSkipsOnlyRequiredElementsWhoseUnidIsAbsent) {
  DesignTestBed bed;
  bed.Settings.UpdateDesign = 1;
  std::string held = bed.UnidOf(bed.AddDesignNote({NoteClass::Form, "Held"}));
  ASSERT_TRUE(bed.ParseManifest(Manifest({{"One",
                                           {{"Held", "FORM", " UNID=\"" + held + "\" REQUNIDMATCH=\"1\"", "held"},
                                            {"Absent", "FORM", Required, "absent"},
                                            {"Loose", "FORM", " REQUNIDMATCH=\"1\"", "loose"},
                                            {"Held", "FORM", "", "held-again"}}}})));
  bed.Manager->ApplyAllDesignSets();
  EXPECT_EQ(bed.Http.ExpectedUrls(), (Urls{Url("held"), Url("loose"), Url("held-again")}));

  // Without the database's UNIDs the required element is predicted too.
  DesignTestBed unread;
  unread.Settings.UpdateDesign = 1;
  unread.Notes->FailCall(NotesOp::IdTableOfClass, 1, 0x0207);
  ASSERT_TRUE(unread.ParseManifest(Manifest({{"One", {{"Absent", "FORM", Required, "absent"}}}})));
  unread.Manager->ApplyAllDesignSets();
  EXPECT_EQ(unread.Http.ExpectedUrls(), (Urls{Url("absent")}));
}

TEST(FetchAheadPredictionTest, FetchAheadZeroTellsTheClientNothing) {
  DesignTestBed bed;
  std::ofstream(bed.DataDir + "/notes.ini", std::ios::app) << "FetchAhead=0\n";
  ASSERT_TRUE(bed.ParseManifest(Manifest({{"One", {{"Main", "FORM", "", "main"}}}})));
  bed.Manager->ApplyAllDesignSets();
  EXPECT_EQ(bed.Http.Calls(HttpOp::ExpectRequests), 0u);
}

}  // namespace
