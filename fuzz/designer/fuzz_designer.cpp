// Feeds arbitrary bytes to the designer's document: what opens must be written back as the same XML tree,
// read by the engine with the same warnings, and a second save must give the same bytes. Errors are the
// reader's Error; anything else (crash, leak, hang, a difference) is a finding.
#include "common/error.h"
#include "report/designer/designdocument.h"
#include "report/engine/templatereader.h"
#include "report/engine/xmlscanner.h"

#include <QGuiApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace ruduzav;
using namespace ruduzav::report;

namespace {

bool sameTree(const XmlElement& a, const XmlElement& b)
{
    if (a.name != b.name || a.attributes != b.attributes || a.children.size() != b.children.size()) {
        return false;
    }
    for (size_t i = 0; i < a.children.size(); ++i) {
        if (!sameTree(*a.children[i], *b.children[i])) {
            return false;
        }
    }
    return true;
}

[[noreturn]] void finding(const char* what)
{
    std::fprintf(stderr, "round trip: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_designer";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QGuiApplication(argc, argv);
    }();
    Q_UNUSED(app);
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    std::unique_ptr<DesignDocument> doc;
    try {
        doc = DesignDocument::fromBytes(bytes);
    } catch (const Error&) {
        return 0;
    }
    const QByteArray saved = doc->toBytes();
    XmlDocument before = XmlScanner::parse(bytes);
    XmlDocument after;
    try {
        after = XmlScanner::parse(saved);
    } catch (const Error&) {
        finding("the saved template does not read");
    }
    if (!sameTree(*before.root, *after.root) || before.hasStandalone != after.hasStandalone) {
        finding("the saved tree differs");
    }
    if (TemplateReader::read(bytes).warnings != TemplateReader::read(saved).warnings) {
        finding("the engine reads the saved template differently");
    }
    if (DesignDocument::fromBytes(saved)->toBytes() != saved) {
        finding("a second save differs");
    }
    return 0;
}
