#pragma once

#include "platform/ApplicationCatalogue.h"
#include "platform/LaunchMonitor.h"

#include <QObject>
#include <QTimer>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

class FolderWatch;

// Installed applications: the desktop entries of the XDG data directories, indexed in
// memory. The index is built at the first question and kept current by inotify watches on
// every applications folder, its subfolders, and the nearest existing parent of a folder
// that does not exist yet. A burst of file events leads to one rebuild; observers hear of
// it when the entries differ.
class DesktopEntryIndex final : public QObject, public ApplicationCatalogue {
    Q_OBJECT
public:
    // How long the folders must stay quiet before a rebuild, and the longest a rebuild
    // waits while events keep coming.
    static constexpr int quietMs = 100;
    static constexpr int longestWaitMs = 1000;

    explicit DesktopEntryIndex(QObject* parent = nullptr);
    ~DesktopEntryIndex() override;

    // The desktop file of the application the catalogue ID names, or none when no usable
    // entry is installed. An exact ID wins over a case variant, the catalogue ID over an alias.
    std::optional<std::string> desktopEntry(std::string_view catalogueID) override;
    // Every usable entry of the application, in the order desktopEntry() prefers them. For
    // Apple Music, every entry the model takes for it (AppleMusicEntry), in any folder.
    std::vector<std::string> desktopEntries(std::string_view catalogueID) override;
    // The catalogue ID of an installed desktop ID, renamed flatpaks, integrated AppImages and
    // web apps of Apple Music included (as the model takes its entry, or the ID alone when
    // none is installed); none for any other application.
    std::optional<std::string> catalogueIDOf(std::string_view desktopID);
    // The windows of an installed web app of Apple Music, by its desktop ID, which is ended by
    // closing them; none for any other entry.
    std::optional<WindowIdentity> webAppWindows(std::string_view desktopID);
    // The windows of every installed web app of Apple Music, one identity each.
    std::vector<WindowIdentity> webAppIdentities();
    // The Name= of the usable entry of this desktop ID (an exact ID first, then a case
    // variant), or none.
    std::optional<std::string> nameOf(std::string_view desktopID);
    // An entry file as the user knows it: its ID, the client's name and its packaging, as the
    // model says; its ID for both when it is not Apple Music.
    WatchedEntry describe(const std::string& desktopFile);
    // The entry's icon: a theme name or an image file; a generic application icon when the
    // entry names none; none when the file is not an indexed, usable entry.
    std::optional<Icon> icon(std::string_view desktopFile) override;
    // The file of every indexed entry, one per desktop ID.
    std::vector<std::string> desktopFiles();

private:
    struct Entry;
    struct Details;

    void folderChanged();
    void ensureBuilt();
    void rebuild();
    Details& details(const Entry& entry);
    // The usable entries matching, best first.
    std::vector<std::size_t> matching(std::string_view catalogueID);

    bool built_ = false;
    std::vector<Entry> entries_;                          // first folder's entry of each ID, in walk order
    std::multimap<std::string, std::size_t> byFoldedID_;  // ID in lower case to its entries
    std::map<std::string, std::size_t, std::less<>> byPath_;
    // Read, and judged by the model, once per entry and build.
    std::map<std::string, Details, std::less<>> details_;
    std::unique_ptr<FolderWatch> folders_;  // from the first build on
    QTimer quiet_;
    QTimer longest_;
};

}  // namespace kestrune
