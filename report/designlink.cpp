#include "report/designlink.h"

#include "common/dialogs.h"
#include "common/error.h"
#include "report/designer/preparedpage.h"
#include "report/designer/reportdesigner.h"
#include "report/engine/reportengine.h"
#include "report/preview/reportpreview.h"

#include <memory>

namespace ruduzav {

namespace {

report::PreparedReport prepare(const QByteArray& bytes, const std::vector<const report::DataSource*>& sources,
                               const QDateTime& printTime)
{
    report::ReportEngine engine;
    engine.loadFromBytes(bytes);
    engine.setDataSources(sources);
    if (printTime.isValid()) {
        engine.setPrintTime(printTime);
    }
    return engine.prepare();
}

} // namespace

void connectDesigner(report::ReportPreview& preview, const QByteArray& templateBytes,
                     std::vector<const report::DataSource*> sources, const QDateTime& printTime)
{
    // The temporary copy of the template: later edits start from what the designer left.
    auto copy = std::make_shared<QByteArray>(templateBytes);
    report::ReportPreview* target = &preview;

    QObject::connect(&preview, &report::ReportPreview::editPageRequested, &preview, [target](int index) {
        if (index < 0 || index >= int(target->report().pages.size())) {
            return;
        }
        try {
            const report::RenderedPage& page = target->report().pages[size_t(index)];
            const QByteArray pageTemplate = report::PreparedPageTemplate::toTemplate(page);
            report::ReportDesigner designer(pageTemplate, target);
            designer.setPreviewHandler([&designer](const QByteArray& bytes) {
                try {
                    report::PreparedReport one;
                    one.pages.push_back(report::PreparedPageTemplate::toPage(bytes));
                    report::ReportPreview::showModal(std::move(one), &designer);
                } catch (const Failure& failure) {
                    Dialogs::showError(&designer, failure.message());
                }
            });
            designer.exec();
            const QByteArray edited = designer.templateBytes();
            if (edited != report::DesignDocument::fromBytes(pageTemplate)->toBytes()) {
                target->replacePage(index, report::PreparedPageTemplate::toPage(edited));
            }
        } catch (const Failure& failure) {
            Dialogs::showError(target, failure.message());
        }
    });

    QObject::connect(&preview, &report::ReportPreview::editTemplateRequested, &preview,
                     [target, copy, sources, printTime] {
                         try {
                             report::ReportDesigner designer(*copy, target);
                             designer.setDataSources(sources);
                             designer.setPreviewHandler([&](const QByteArray& bytes) {
                                 try {
                                     report::ReportPreview::showModal(prepare(bytes, sources, printTime), &designer);
                                 } catch (const Failure& failure) {
                                     Dialogs::showError(&designer, failure.message());
                                 }
                             });
                             designer.exec();
                             const QByteArray edited = designer.templateBytes();
                             if (edited != report::DesignDocument::fromBytes(*copy)->toBytes()) {
                                 *copy = edited;
                                 target->setPreparedReport(prepare(edited, sources, printTime));
                             }
                         } catch (const Failure& failure) {
                             Dialogs::showError(target, failure.message());
                         }
                     });
}

} // namespace ruduzav
