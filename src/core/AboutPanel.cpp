#include "AboutPanel.h"

#include "AppConstants.h"

namespace kestrune {

AboutPanel aboutPanel(const Bundle& bundle, std::string_view website) {
    std::string description =
        localized(bundle, Kestrune::tr("Closes Apple Music whenever it opens and starts your music player instead."));
    description += "\n\n";
    description += localized(bundle, Kestrune::tr("Event-driven: it uses no CPU while idle and installs nothing outside "
                                                  "the app. Quit it and nothing keeps running."));
    description += "\n\n";

    // The product name and the host name are never translated.
    return {"Kestrune",
            appVersion(bundle),
            {TextRun{std::move(description), std::nullopt},
             TextRun{hostOf(website), std::string(website)}}};
}

}  // namespace kestrune
