// The DXL parser alone, beside libxml2 reading the same bytes, on a great
// element of 64 MiB shaped as scripts/bench's (items of 64 KiB, base64 raw
// data and text in turn), read from memory in pieces of 64 KiB:
//   ParseDxl          the importer's parser, its notes dropped by the sink
//   XmlTextReader     libxml2's text reader walking every node, as
//                     `xmllint --stream` does
//   XmlSaxPush/65536  libxml2's push parser given the pieces whole, with
//                     SAX2 callbacks that count the text: the parse without
//                     the reader, what the importer could come down to
//   XmlSaxPush/512    the same given 4 bytes, then 512 at a time, as the
//                     text reader gives its parser: what a parser kept to
//                     the reader's pieces could come down to
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <cstring>
#include <string>

#include "engine/dxl/DxlInput.h"
#include "engine/dxl/DxlLog.h"
#include "engine/dxl/DxlParser.h"

namespace {

constexpr size_t DocumentBytes = size_t{64} << 20;
constexpr uint32_t Piece = 64 * 1024;

const std::string& Document() {
  static const std::string* document = [] {
    constexpr size_t ItemBytes = 64 * 1024;
    static const char Base64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string raw(ItemBytes, 'A');
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = Base64[(i * 7 + 3) % 64];
    const std::string words = "service call closed by the engineer on site ";
    std::string text;
    while (text.size() < ItemBytes) text += words;
    text.resize(ItemBytes);
    auto* out = new std::string(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<form xmlns=\"urn:quorvane:dxl\" name=\"Great Form\">\n"
        "<noteinfo unid=\"0123456789ABCDEF0123456789ABCDEF\"/>\n");
    for (int n = 0; out->size() < DocumentBytes; ++n) {
      if (n % 2 == 0)
        *out += "<item name=\"Raw" + std::to_string(n) + "\"><rawitemdata type=\"0001\">" + raw +
                "</rawitemdata></item>\n";
      else
        *out += "<item name=\"Text" + std::to_string(n) + "\"><text>" + text + "</text></item>\n";
    }
    *out += "</form>\n";
    return out;
  }();
  return *document;
}

struct MemoryReader {
  const std::string& Text;
  size_t Offset = 0;
  static uint32_t Read(unsigned char* buffer, uint32_t length, void* context) {
    auto* self = static_cast<MemoryReader*>(context);
    size_t n = std::min<size_t>({length, Piece, self->Text.size() - self->Offset});
    memcpy(buffer, self->Text.data() + self->Offset, n);
    self->Offset += n;
    return static_cast<uint32_t>(n);
  }
  static int ReadForXml(void* context, char* buffer, int length) {
    return static_cast<int>(Read(reinterpret_cast<unsigned char*>(buffer), static_cast<uint32_t>(length), context));
  }
};

class DroppingSink : public DxlNoteSink {
 public:
  NotesStatus Accept(DxlNote&) override { return 0; }
  NotesStatus Spill(DxlNote&) override { return 0; }
};

void Bytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Document().size()));
}

void ParseDxl(benchmark::State& state) {
  for (auto _ : state) {
    MemoryReader reader{Document()};
    DxlInput input(&MemoryReader::Read, &reader);
    DxlLog log;
    log.Reset(true);
    DroppingSink sink;
    NotesStatus sinkStatus = 0;
    if (ParseDxl(input, DxlParseOptions{}, log, sink, &sinkStatus) != DxlParseResult::Read || log.Errors() != 0)
      state.SkipWithError("the document did not parse");
  }
  Bytes(state);
}

void XmlTextReader(benchmark::State& state) {
  for (auto _ : state) {
    MemoryReader reader{Document()};
    xmlTextReaderPtr xml =
        xmlReaderForIO(&MemoryReader::ReadForXml, nullptr, &reader, nullptr, nullptr, XML_PARSE_NONET);
    int status = 0;
    while ((status = xmlTextReaderRead(xml)) == 1) benchmark::DoNotOptimize(xmlTextReaderConstValue(xml));
    xmlFreeTextReader(xml);
    if (status != 0) state.SkipWithError("the document did not parse");
  }
  Bytes(state);
}

void CountText(void* context, const xmlChar*, int length) {
  *static_cast<size_t*>(context) += static_cast<size_t>(length);
}

void XmlSaxPush(benchmark::State& state) {
  const size_t push = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    sax.characters = &CountText;
    size_t text = 0;
    const std::string& document = Document();
    xmlParserCtxtPtr xml = xmlCreatePushParserCtxt(&sax, &text, nullptr, 0, nullptr);
    xmlCtxtUseOptions(xml, XML_PARSE_NONET);
    int status = 0;
    size_t at = 0;
    // The text reader makes its parser's context from the first 4 bytes.
    if (push != Piece) {
      status = xmlParseChunk(xml, document.data(), 4, 0);
      at = 4;
    }
    for (; at < document.size() && status == 0; at += push) {
      const int length = static_cast<int>(std::min(push, document.size() - at));
      status = xmlParseChunk(xml, document.data() + at, length, 0);
    }
    if (status == 0) status = xmlParseChunk(xml, nullptr, 0, 1);
    xmlFreeParserCtxt(xml);
    benchmark::DoNotOptimize(text);
    if (status != 0) state.SkipWithError("the document did not parse");
  }
  Bytes(state);
}

BENCHMARK(ParseDxl)->Unit(benchmark::kMillisecond);
BENCHMARK(XmlTextReader)->Unit(benchmark::kMillisecond);
BENCHMARK(XmlSaxPush)->Arg(Piece)->Arg(512)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
