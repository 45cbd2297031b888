#pragma once

#include "ManualScheduler.h"
#include "platform/Alerts.h"
#include "platform/Bundle.h"
#include "platform/LoginItemService.h"
#include "platform/Log.h"
#include "platform/PlayCommand.h"
#include "platform/SettingsPresenter.h"
#include "platform/TrayPresence.h"
#include "platform/UserDefaults.h"

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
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
        notifyChanged();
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

class RecordingLog final : public Log {
public:
    std::vector<std::string> lines;
    void write(std::string_view line) override { lines.emplace_back(line); }
};

// Keeps every alert on screen until the test answers it, as a user would, later.
class ScriptedAlerts final : public Alerts {
public:
    std::vector<Alert> shown;
    int activations = 0;
    std::function<void(const Alert&)> onShow;  // runs once the alert is on screen

    void activateApplication() override { ++activations; }
    void show(const Alert& alert, Completion completion) override {
        shown.push_back(alert);
        open_.push_back({alert, std::move(completion)});
        if (onShow) onShow(alert);
    }

    std::size_t onScreen() const { return open_.size(); }
    // Answers the oldest alert still on screen with its button `button`; -1 is its last button.
    void answer(int button = -1) {
        if (open_.empty()) throw std::logic_error("no alert on screen");
        auto [alert, completion] = std::move(open_.front());
        open_.pop_front();
        if (button < 0) button = static_cast<int>(alert.buttons.size()) - 1;
        completion(static_cast<std::size_t>(button));
    }

private:
    std::deque<std::pair<Alert, Completion>> open_;
};

// Records every play request with the time it was made, and answers from a script on the
// main queue, as the real command does.
class ScriptedPlayCommand final : public PlayCommand {
public:
    struct Execution {
        std::string applicationID;
        double at;
    };

    explicit ScriptedPlayCommand(ManualScheduler& scheduler) : scheduler_(scheduler) {}

    std::function<PlayOutcome(int attempt)> outcome = [](int) { return PlayOutcome::played; };
    std::vector<Execution> executions;

    void play(std::string_view applicationID, std::function<void(PlayOutcome)> done) override {
        executions.push_back({std::string(applicationID), scheduler_.elapsed()});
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
    int registerCalls = 0;
    int unregisterCalls = 0;
    int settingsOpened = 0;

    bool registerItem() override {
        ++registerCalls;
        if (failRegister) return false;
        current = Status::enabled;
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

// A tray the test puts up and takes away.
class FakeTrayPresence final : public TrayPresence {
public:
    explicit FakeTrayPresence(bool present = true) : present_(present) {}

    void set(bool present) {
        if (present == present_) return;
        present_ = present;
        notifyChanged();
    }

    bool available() const override { return present_; }
    std::size_t observerCount() const { return observers(); }

private:
    bool present_;
};

}  // namespace kestrune::fakes
