#include "ProgramAttribution.h"

#include "SharedPrograms.h"

#include <algorithm>

namespace kestrune {
namespace {

bool carriesAll(const std::vector<std::string>& arguments, const std::vector<std::string>& wanted) {
    return std::all_of(wanted.begin(), wanted.end(), [&](const std::string& w) {
        return std::find(arguments.begin(), arguments.end(), w) != arguments.end();
    });
}

bool carriesAny(const std::vector<std::string>& arguments, const std::vector<std::string>& wanted) {
    return std::any_of(wanted.begin(), wanted.end(), [&](const std::string& w) {
        return std::find(arguments.begin(), arguments.end(), w) != arguments.end();
    });
}

std::string_view fileName(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool isAppleMusic(Attribution attribution) {
    return attribution == Attribution::inAppleMusicUnit || attribution == Attribution::programAlone ||
           attribution == Attribution::entryArguments;
}

Attribution attribute(const ProcessFacts& process, const AppleMusicProgram& program) {
    if (!process.usersOwn) return Attribution::otherUser;
    if (process.kestrune) return Attribution::kestrune;
    if (process.inAppleMusicUnit) return Attribution::inAppleMusicUnit;
    if (!process.runsProgram) return Attribution::otherProgram;
    if (program.alone) return Attribution::programAlone;
    if (process.runningAtArm) return Attribution::runningAtArm;
    // A shared program: only a new process started with the entry's own arguments, which its
    // parent (a browser's main process starting a renderer) and siblings do not carry.
    if (program.entryArguments.empty() || !carriesAll(process.arguments, program.entryArguments) ||
        !process.parentArguments || carriesAny(*process.parentArguments, program.entryArguments)) {
        return Attribution::sharedProgram;
    }
    for (const auto& sibling : process.siblingArguments) {
        if (carriesAny(sibling, program.entryArguments)) return Attribution::sharedProgram;
    }
    return Attribution::entryArguments;
}

Ownership programOwnership(std::string_view program, const std::vector<std::string>& names, const ProgramUses& uses) {
    std::vector<std::string_view> all{program};
    all.insert(all.end(), names.begin(), names.end());
    for (const std::string_view name : all) {
        if (isKernelPath(name)) return Ownership::kernelFile;
    }
    if (program == uses.kestrune) return Ownership::kestrune;
    if (uses.otherEntries.contains(program)) return Ownership::otherEntry;
    for (const std::string_view name : all) {
        if (sharedKindOf(fileName(name))) return Ownership::sharedKind;
    }
    return Ownership::alone;
}

}  // namespace kestrune
