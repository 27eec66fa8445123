// A finished answer of the assistant as the model may write it: the patch block is found, parsed and
// applied to a copy of a small project without touching it, and a proposal that applied once
// applies again on acceptance against the unchanged project.
#include "designer/ai/ai_service.h"

#include <QJsonDocument>

#include "fuzz_check.h"

#include <cstdint>

using namespace tmsl;

namespace {

const Project &requestProject()
{
    static const Project project = [] {
        Project made;
        made.logic = QJsonDocument::fromJson(R"({"points":[{"name":"p","initialValue":0}]})").object();
        return made;
    }();
    return project;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 65536)
        return 0;
    const QString answer = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray before = QJsonDocument(requestProject().toJson()).toJson(QJsonDocument::Compact);
    const AiPatchProposal proposal = AiService::extractPatch(answer, requestProject());
    check(QJsonDocument(requestProject().toJson()).toJson(QJsonDocument::Compact) == before);
    check(proposal.text.size() <= answer.trimmed().size());
    if (!proposal.valid) {
        check(proposal.changes.isEmpty() && proposal.widgetIds.isEmpty());
        check(proposal.hasPatch == !proposal.error.isEmpty());
        return 0;
    }
    check(proposal.error.isEmpty());
    check(proposal.hasPatch == !proposal.changes.isEmpty());
    Project accepted;
    QString error;
    check(AiService::applyPatchObject(requestProject(), proposal.patch, &accepted, nullptr, nullptr, &error, &requestProject()));
    return 0;
}
