#pragma once

#include "ManualScheduler.h"
#include "platform/Alerts.h"
#include "platform/Bundle.h"
#include "platform/LoginItemService.h"
#include "platform/PlayCommand.h"
#include "platform/SettingsPresenter.h"
#include "platform/UserDefaults.h"

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrune::fakes {

class MemoryDefaults final : public UserDefaults {
public:
    std::map<std::string, DefaultsValue, std::less<>> stored;
    int writes = 0;
    mutable int reads = 0;
    bool failWrites = false;  // every write stays in memory only, as on a full disk

    // Writes behind the typed setters' back, as another process would, and says so.
    void changeExternally(const std::string& key, DefaultsValue value) {
        stored[key] = std::move(value);
        notifyObservers();
    }

protected:
    std::optional<DefaultsValue> load(std::string_view key, DefaultsType) const override {
        ++reads;
        auto it = stored.find(key);
        return it == stored.end() ? std::nullopt : std::optional(it->second);
    }
    bool store(std::string_view key, DefaultsValue value) override {
        ++writes;
        stored.insert_or_assign(std::string(key), std::move(value));
        return !failWrites;
    }
};

// Answers alerts from a script; with nothing scripted it picks the last button.
class ScriptedAlerts final : public Alerts {
public:
    std::deque<int> answers;
    std::vector<Alert> shown;
    int activations = 0;
    std::function<void(const Alert&)> onShow;  // runs while the alert is "on screen"

    void activateApplication() override { ++activations; }
    int runModal(const Alert& alert) override {
        shown.push_back(alert);
        if (onShow) onShow(alert);
        if (answers.empty()) return alertFirstButtonReturn + static_cast<int>(alert.buttons.size()) - 1;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// Records every play script with the time it ran, and answers from a script on the
// main queue, as the real command does.
class ScriptedPlayCommand final : public PlayCommand {
public:
    struct Execution {
        std::string script;
        double at;
    };

    explicit ScriptedPlayCommand(ManualScheduler& scheduler) : scheduler_(scheduler) {}

    std::function<PlayOutcome(int attempt)> outcome = [](int) { return PlayOutcome::succeeded(); };
    std::vector<Execution> executions;

    void execute(std::string_view script, std::function<void(PlayOutcome)> done) override {
        executions.push_back({std::string(script), scheduler_.elapsed()});
        scheduler_.async([done = std::move(done), result = outcome(static_cast<int>(executions.size()) - 1)] { done(result); });
    }

private:
    ManualScheduler& scheduler_;
};

class FakeBundle final : public Bundle {
public:
    std::optional<std::string> version = "1.0";
    std::map<std::string, std::string, std::less<>> translations;

    std::optional<std::string> shortVersion() const override { return version; }
    std::optional<std::string> translation(std::string_view english) const override {
        auto it = translations.find(english);
        return it == translations.end() ? std::nullopt : std::optional(it->second);
    }
};

class RecordingSettingsPresenter final : public SettingsPresenter {
public:
    std::vector<std::optional<SettingsPane>> shown;
    void show(std::optional<SettingsPane> pane) override { shown.push_back(pane); }
};

// A login-item service whose answers the test sets.
class FakeLoginItemService final : public LoginItemService {
public:
    Status current = Status::notRegistered;
    bool failRegister = false;
    bool failUnregister = false;
    bool needsApproval = false;
    int registerCalls = 0;
    int unregisterCalls = 0;
    int settingsOpened = 0;

    bool registerItem() override {
        ++registerCalls;
        if (failRegister) return false;
        current = needsApproval ? Status::requiresApproval : Status::enabled;
        return true;
    }
    bool unregisterItem() override {
        ++unregisterCalls;
        if (failUnregister) return false;
        current = Status::notRegistered;
        return true;
    }
    Status status() const override { return current; }
    void openLoginItemsSettings() override { ++settingsOpened; }
};

}  // namespace kestrune::fakes
