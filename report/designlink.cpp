#include "report/designlink.h"

#include "common/dialogs.h"
#include "common/error.h"
#include "report/designer/preparedpage.h"
#include "report/designer/reportdesigner.h"
#include "report/engine/reportengine.h"
#include "report/preview/reportpreview.h"

#include <memory>
#include <optional>

namespace ruduzav {

namespace {

report::PreparedReport prepare(const QByteArray& bytes, const std::vector<const report::DataSource*>& sources,
                               const QDateTime& printTime, const report::TemplateLoader& parents,
                               const std::optional<report::PageSetup>& setup = {})
{
    report::ReportEngine engine;
    engine.setTemplateLoader(parents);
    engine.loadFromBytes(bytes);
    engine.setDataSources(sources);
    engine.setPageSetup(setup);
    if (printTime.isValid()) {
        engine.setPrintTime(printTime);
    }
    return engine.prepare();
}

} // namespace

void connectDesigner(report::ReportPreview& preview, const QByteArray& templateBytes,
                     std::vector<const report::DataSource*> sources, const QDateTime& printTime,
                     report::TemplateLoader parents)
{
    // The temporary copy of the template: later edits start from what the designer left.
    auto copy = std::make_shared<QByteArray>(templateBytes);
    // The paper chosen in the page setup: later preparations keep it.
    auto paper = std::make_shared<std::optional<report::PageSetup>>();
    report::ReportPreview* target = &preview;

    preview.setPageSetupHandler([copy, paper, sources, printTime, parents](const report::PageSetup& setup) {
        report::PreparedReport prepared = prepare(*copy, sources, printTime, parents, setup);
        *paper = setup;
        return prepared;
    });

    QObject::connect(&preview, &report::ReportPreview::editPageRequested, &preview, [target](int index) {
        if (index < 0 || index >= int(target->report().pages.size())) {
            return;
        }
        try {
            const report::RenderedPage page = target->report().pages[size_t(index)];
            const QByteArray pageTemplate = report::PreparedPageTemplate::toTemplate(page);
            report::ReportDesigner designer(pageTemplate, target);
            designer.setCloseQuestion(QStringLiteral("Değişiklikler önizlemedeki sayfaya aktarılacak; bir şablon "
                                                     "dosyasına kaydedilmediler. Tasarımcı kapatılsın mı?"));
            designer.setPreviewHandler([&designer, &page](const QByteArray& bytes) {
                try {
                    report::PreparedReport one;
                    one.pages.push_back(report::PreparedPageTemplate::toPage(bytes, page));
                    report::ReportPreview::showModal(std::move(one), &designer);
                } catch (const Failure& failure) {
                    Dialogs::showError(&designer, failure.message());
                }
            });
            designer.exec();
            const QByteArray edited = designer.templateBytes();
            if (edited != report::DesignDocument::fromBytes(pageTemplate)->toBytes()) {
                report::RenderedPage changed = report::PreparedPageTemplate::toPage(edited, page);
                target->replacePage(index, std::move(changed));
            }
        } catch (const Failure& failure) {
            Dialogs::showError(target, failure.message());
        }
    });

    QObject::connect(&preview, &report::ReportPreview::editTemplateRequested, &preview,
                     [target, copy, paper, sources, printTime, parents] {
                         try {
                             report::ReportDesigner designer(*copy, target, parents);
                             designer.setCloseQuestion(
                                 QStringLiteral("Rapor değişen şablonla yeniden hazırlanacak; şablon bir dosyaya "
                                                "kaydedilmedi. Tasarımcı kapatılsın mı?"));
                             designer.setDataSources(sources);
                             designer.setPreviewHandler([&](const QByteArray& bytes) {
                                 try {
                                     report::ReportPreview::showModal(prepare(bytes, sources, printTime, parents),
                                                                      &designer);
                                 } catch (const Failure& failure) {
                                     Dialogs::showError(&designer, failure.message());
                                 }
                             });
                             designer.exec();
                             const QByteArray edited = designer.templateBytes();
                             if (edited != report::DesignDocument::fromBytes(*copy, parents)->toBytes()) {
                                 // Later preparations start from the edited template in any case; the pages
                                 // edited by hand stay until the user lets them go.
                                 *copy = edited;
                                 if (target->mayPrepareAgain(
                                         QStringLiteral("Rapor, şablondaki değişikliklerle yeniden hazırlanacak."))) {
                                     target->setPreparedReport(prepare(edited, sources, printTime, parents, *paper));
                                 }
                             }
                         } catch (const Failure& failure) {
                             Dialogs::showError(target, failure.message());
                         }
                     });
}

} // namespace ruduzav
