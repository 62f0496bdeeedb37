/*
 * Builds TaskItems from JSON records and runs them as a chain. After a pause, WaitAndAssign puts a
 * task on the panel. CheckTask matches reported objective names against the panel, DoneTask counts
 * down and pays, and TaskDone ticks the entry off and starts WaitAndAssign for the following task.
 * Tasks holds the state, TaskUIs the entries, and the settings store the progress; the task ID
 * ties all three together. Tasks must be filled before start() runs, since that is where stored
 * progress is merged into it.
 */
#include "game/kestrelway/tasks/task_manager.h"

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/core/settings_store.h"
#include "engine/core/single_instance.h"
#include "engine/ui/text.h"
#include "game/kestrelway/advanced_game_manager.h"
#include "game/kestrelway/hero/audio_manager.h"
#include "game/kestrelway/town/target_pointer.h"

#include <algorithm>
#include <limits>

namespace Kestrelway {

// The ID is the only link between a task and its stored progress: ID 7 uses "Task7",
// "Task_Amount7" and "TaskAssigned7". Changing an asset's ID therefore cuts it off from what was
// stored, and two tasks with one ID would share progress.
std::string TaskDoneKey(int32_t id) { return "Task" + std::to_string(id); }
std::string TaskAmountKey(int32_t id) { return "Task_Amount" + std::to_string(id); }
std::string TaskAssignedKey(int32_t id) { return "TaskAssigned" + std::to_string(id); }

namespace {

// Reads an optional member of the expected kind; a member of another kind is a fault.
bool readString(const engine::Json& json, const char* key, std::string& out, std::string& problem) {
    auto it = json.find(key);
    // An absent member is no fault: `out` keeps the value it came with, which for ParseTaskItem is
    // the default in TaskItem. The two readers below follow the same rule.
    if (it == json.end()) return true;
    if (!it->is_string()) {
        problem = std::string(key) + " is not text";
        return false;
    }
    out = it->get<std::string>();
    return true;
}

bool readInt(const engine::Json& json, const char* key, int32_t& out, std::string& problem) {
    auto it = json.find(key);
    if (it == json.end()) return true;
    if (!it->is_number_integer()) {
        problem = std::string(key) + " is not a whole number";
        return false;
    }
    // Taken as 64 bits first, so that a value such as 3000000000 is reported as out of range
    // instead of being cut down to some other 32-bit number.
    const int64_t v = it->get<int64_t>();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
        problem = std::string(key) + " is out of range";
        return false;
    }
    out = int32_t(v);
    return true;
}

bool readBool(const engine::Json& json, const char* key, bool& out, std::string& problem) {
    auto it = json.find(key);
    if (it == json.end()) return true;
    if (!it->is_boolean()) {
        problem = std::string(key) + " is not true or false";
        return false;
    }
    out = it->get<bool>();
    return true;
}

}  // namespace

std::optional<TaskItem> ParseTaskItem(const engine::Json& json, std::string& problem) {
    if (!json.is_object()) {
        problem = "not a record";
        return std::nullopt;
    }
    TaskItem t;
    // The chain of && stops at the first fault, so `problem` names the first bad member in this
    // order and is not overwritten by a later one.
    const bool ok = readString(json, "Starting_Object", t.Starting_Object, problem) &&
                    readString(json, "Starting_Event_Name", t.Starting_Event_Name, problem) &&
                    readInt(json, "ID", t.ID, problem) && readString(json, "Title", t.Title, problem) &&
                    readString(json, "Description", t.Description, problem) &&
                    readString(json, "Icon", t.IconName, problem) &&
                    readInt(json, "CoinAmount", t.CoinAmount, problem) &&
                    readBool(json, "ShowMarker", t.ShowMarker, problem) &&
                    readString(json, "MarkerName", t.MarkerName, problem) &&
                    readInt(json, "TotalAmount", t.TotalAmount, problem) &&
                    readString(json, "ObjectiveName", t.ObjectiveName, problem) &&
                    readString(json, "End_Object", t.End_Object, problem) &&
                    readString(json, "End_Event_Name", t.End_Event_Name, problem) &&
                    readInt(json, "NextTaskIDToAssign", t.NextTaskIDToAssign, problem);
    if (!ok) return std::nullopt;
    // An ID of 0 has to stay free, because TaskDone reads a NextTaskIDToAssign of 0 as the end of
    // the chain.
    if (json.find("ID") == json.end() || t.ID <= 0) {
        problem = "ID must be a number above 0";
        return std::nullopt;
    }
    if (t.TotalAmount < 1) {
        problem = "TotalAmount must be at least 1";
        return std::nullopt;
    }
    // CheckTask finds the task to count by comparing this name with the reported one.
    if (t.ObjectiveName.empty()) {
        problem = "ObjectiveName is empty";
        return std::nullopt;
    }
    // Amount is what is still to be done, not what has been done, so it begins at the full total
    // and DoneTask lowers it.
    t.Amount = t.TotalAmount;
    return t;
}

std::vector<TaskItem> LoadTaskItems(engine::World& world, const std::vector<std::string>& names) {
    std::vector<TaskItem> tasks;
    if (!names.empty() && world.assets().list(kTaskFolder).empty()) {
        // No asset folder at all (a bare test world): one line rather than one per task.
        engine::Log::warning("No task assets under {}; the task list stays empty", kTaskFolder);
        return tasks;
    }
    for (const std::string& name : names) {
        const std::string key = std::string(kTaskFolder) + name;
        if (!world.assets().contains(key)) {
            engine::Log::error("Task {} is missing; the chain goes on without it", key);
            continue;
        }
        const engine::Json* json = world.assets().json(key);
        if (!json) {
            engine::Log::error("Task {} is not valid JSON; the chain goes on without it", key);
            continue;
        }
        std::string problem;
        std::optional<TaskItem> task = ParseTaskItem(*json, problem);
        if (!task) {
            engine::Log::error("Task {} cannot be used ({}); the chain goes on without it", key, problem);
            continue;
        }
        tasks.push_back(std::move(*task));
    }
    return tasks;
}

std::vector<TaskItem> LoadAllTaskItems(engine::World& world) {
    std::vector<std::string> names;
    // The listed keys carry the folder prefix and LoadTaskItems puts it on again, so it is cut off
    // here.
    for (const std::string& key : world.assets().list(kTaskFolder)) names.push_back(key.substr(kTaskFolder.size()));
    return LoadTaskItems(world, names);
}

// ---------------------------------------------------------------------------------------------

void TaskManager::awake() { engine::setInstance(Instance, *this); }

void TaskManager::start() {
    engine::SettingsStore& store = world().settings();
    // Has to come before the stored values are read: with these keys gone, the loop below finds
    // its defaults and every task comes out neither done nor assigned.
    if (ResetOnStart) {
        for (TaskItem& t : Tasks) {
            t.isAssigned = false;
            t.isDone = false;
            store.deleteKey(TaskDoneKey(t.ID));
            store.deleteKey(TaskAssignedKey(t.ID));
        }
    }
    for (TaskItem& t : Tasks) {
        if (store.getInt(TaskDoneKey(t.ID), 0) != 0) {
            t.isDone = true;
        } else {
            t.isDone = false;
            // Without a stored amount the task still has its full total to go.
            t.Amount = store.getInt(TaskAmountKey(t.ID), t.TotalAmount);
        }
        t.isAssigned = store.getInt(TaskAssignedKey(t.ID), 0) != 0;
    }
    // Tasks that were on the panel when the game stopped come back at once, without the delay and
    // the sound of a fresh assignment. Their starting message is sent again.
    for (const TaskItem& t : Tasks) {
        if (!t.isAssigned || t.isDone) continue;
        makeEntry(t);
        sendTo(t.Starting_Object, t.Starting_Event_Name);
        pointAt(t, false);
    }
    if (AssignTheTaskOnStart) {
        // With progress kept across starts, the lowest task may be long done: the chain resumes at
        // the lowest one still open (a task already on the panel is left alone by WaitAndAssign).
        const TaskItem* next = nullptr;
        // Chosen by ID, not by place in the list: with 1 and 2 done and 5 and 3 open, it is 3.
        for (const TaskItem& t : Tasks) {
            if (t.isDone) continue;
            if (!next || t.ID < next->ID) next = &t;
        }
        if (next) startRoutine(WaitAndAssign(next->ID));
    }
}

void TaskManager::AssignTask(int32_t taskID) { startRoutine(WaitAndAssign(taskID)); }

// Looks everything up only after the delay, so what happened meanwhile is taken into account. If
// the same task is requested twice within the three seconds, the first routine makes the entry and
// the second one finds it and ends.
engine::Routine TaskManager::WaitAndAssign(int32_t taskID) {
    co_await engine::WaitSeconds{kAssignDelay};
    TaskItem* task = FindTask(taskID);
    if (!task) co_return;
    engine::SettingsStore& store = world().settings();
    task->isDone = store.getInt(TaskDoneKey(taskID), 0) != 0;
    // Counting stores each remaining amount above 0, so this read does not lose progress on a task
    // that is already on the panel.
    task->Amount = store.getInt(TaskAmountKey(taskID), task->TotalAmount);
    if (task->isDone || FindEntry(taskID)) co_return;
    if (AudioManager* audio = AudioManager::Instance.get()) audio->Play_ObjectiveAssigned();
    makeEntry(*task);
    // From here on a restart without ResetOnStart brings the entry back through start().
    store.setInt(TaskAssignedKey(taskID), 1);
    store.flush();
    sendTo(task->Starting_Object, task->Starting_Event_Name);
    task->isAssigned = true;
    engine::Log::info("Task {} assigned: {}", task->ID, task->Description);
    pointAt(*task, true);
}

// Walks the panel entries, not Tasks, so a task without an entry is not counted. A match is only
// an offer: DoneTask still turns it down while a task with a lower ID is open.
void TaskManager::CheckTask(const std::string& objectiveName) {
    // By index: a completion may add nothing now, but keep the walk safe against growth.
    for (size_t i = 0; i < TaskUIs.size(); ++i) {
        TaskItemUI* entry = TaskUIs[i].get();
        if (!entry) continue;
        const TaskItem* task = FindTask(entry->ID);
        if (task && !task->isDone && task->isAssigned && task->ObjectiveName == objectiveName) DoneTask(entry->ID);
    }
}

void TaskManager::ReverseCheckTask(const std::string& objectiveName) {
    for (size_t i = 0; i < TaskUIs.size(); ++i) {
        TaskItemUI* entry = TaskUIs[i].get();
        if (!entry) continue;
        const TaskItem* task = FindTask(entry->ID);
        if (task && !task->isDone && task->isAssigned && task->ObjectiveName == objectiveName) UnDoneTask(entry->ID);
    }
}

// Counts one report. With a TotalAmount of 3, the first two reports store 2 and then 1 and update
// the badge; the third brings Amount to 0, marks the task done, pays, and starts TaskDone.
void TaskManager::DoneTask(int32_t taskID) {
    TaskItem* task = FindTask(taskID);
    if (!task || task->isDone || lowerTaskUnfinished(taskID)) return;
    engine::SettingsStore& store = world().settings();
    task->Amount -= 1;
    if (task->Amount > 0) {
        store.setInt(TaskAmountKey(taskID), task->Amount);
        store.flush();
        setCounters(taskID, task->Amount);
        return;
    }
    task->Amount = 0;
    // Set before TaskDone begins its pauses, so further reports are ignored while the ticked entry
    // is still visible, and tasks with higher IDs may count straight away.
    task->isDone = true;
    store.setInt(TaskDoneKey(taskID), 1);
    // The done flag and the reward go to disk together: a stop between them must neither lose the
    // money nor pay it twice.
    if (task->CoinAmount > 0) {
        if (AdvancedGameManager* wallet = AdvancedGameManager::Instance.get()) {
            wallet->Get(CollactableType::Money, task->CoinAmount);
        } else {
            engine::Log::warning("Task {} is done but there is no wallet to pay {} into", taskID, task->CoinAmount);
        }
    }
    store.flush();
    engine::Log::info("Task {} done: {}", task->ID, task->Description);
    startRoutine(TaskDone(taskID));
}

// Takes one report back: a task with 2 left goes to 3. A finished task stays finished, so a paid
// reward is not reopened.
void TaskManager::UnDoneTask(int32_t taskID) {
    TaskItem* task = FindTask(taskID);
    if (!task || task->isDone || lowerTaskUnfinished(taskID)) return;
    // Adding 1 to the largest int32_t would be undefined behaviour, so the count stays there.
    if (task->Amount < std::numeric_limits<int32_t>::max()) task->Amount += 1;
    world().settings().setInt(TaskAmountKey(taskID), task->Amount);
    world().settings().flush();
    setCounters(taskID, task->Amount);
}

// Needs the panel entry; without one it ends at once, sending no end message and assigning no
// successor. Otherwise the next entry appears about six seconds after completion: 2 ticked, 1
// after the end message, and 3 in WaitAndAssign.
engine::Routine TaskManager::TaskDone(int32_t taskID) {
    TaskItem* task = FindTask(taskID);
    TaskItemUI* entry = FindEntry(taskID);
    if (!task || !entry) co_return;
    if (entry->Image) entry->Image->sprite = Sprite_Tick;
    if (entry->Description) entry->Description->color = engine::Color{0, 1, 0, 1};
    RemoveTarget();
    co_await engine::WaitSeconds{kTickedDelay};
    // The definitions do not move while the scene runs, but look again after the wait.
    task = FindTask(taskID);
    if (!task) co_return;
    // Hidden, not removed: the reference stays in TaskUIs, so FindEntry still finds it and
    // WaitAndAssign will not add the task a second time.
    if (TaskItemUI* shown = FindEntry(taskID)) shown->object().setActive(false);
    if (AudioManager* audio = AudioManager::Instance.get()) audio->Play_ObjectiveCompleted();
    // Copied out because the message and the second pause come between here and the last use, and
    // `task` points into a vector that could have changed by then.
    const std::string endObject = task->End_Object, endEvent = task->End_Event_Name;
    const int32_t next = task->NextTaskIDToAssign;
    sendTo(endObject, endEvent);
    co_await engine::WaitSeconds{kAfterPayDelay};
    if (next != 0) startRoutine(WaitAndAssign(next));
}

// Clears the target whichever task set it. The pointer component itself stays enabled.
void TaskManager::RemoveTarget() {
    if (TargetPointer* pointer = TargetPointer::Instance.get()) pointer->PointedTarget = {};
}

// The result points into Tasks, so it is good only until that vector grows or shrinks. Do not hold
// it across a wait.
TaskItem* TaskManager::FindTask(int32_t taskID) {
    for (TaskItem& t : Tasks)
        if (t.ID == taskID) return &t;
    return nullptr;
}

TaskItemUI* TaskManager::FindEntry(int32_t taskID) const {
    for (const auto& ref : TaskUIs)
        if (TaskItemUI* e = ref.get(); e && e->ID == taskID) return e;
    return nullptr;
}

// Without a template a bare object gets an empty TaskItemUI. It shows nothing, but its place in
// TaskUIs is what lets CheckTask count the task.
void TaskManager::makeEntry(const TaskItem& task) {
    if (!TaskTemplate) {
        engine::Log::warning("Task list has no entry template; task {} is counted without an entry", task.ID);
    }
    engine::SceneObject& object = TaskTemplate ? world().instantiate(TaskTemplate, Panel_Task.get())
                                               : world().createObject("Task " + std::to_string(task.ID), Panel_Task.get());
    TaskItemUI* entry = object.getComponent<TaskItemUI>();
    if (!entry) entry = &object.addComponent<TaskItemUI>();
    if (entry->Description) entry->Description->text = task.Description;
    if (entry->Image) entry->Image->sprite = task.Icon;
    entry->ID = task.ID;
    if (entry->Counter_Image) {
        // Judged by what is left, not by the total: a task restored with 2 of 5 to go shows "2",
        // and one with a single step left shows no badge.
        const bool many = task.Amount > 1;
        entry->Counter_Image->object().setActive(many);
        if (many && entry->Counter_Text) entry->Counter_Text->text = std::to_string(task.Amount);
    }
    TaskUIs.push_back(engine::Ref<TaskItemUI>(*entry));
}

// Changes only the number; whether the badge is visible was settled in makeEntry.
void TaskManager::setCounters(int32_t taskID, int32_t amount) {
    for (const auto& ref : TaskUIs)
        if (TaskItemUI* e = ref.get(); e && e->ID == taskID && e->Counter_Text) e->Counter_Text->text = std::to_string(amount);
}

// Looks at all loaded tasks, assigned or not. With IDs 1, 2 and 4, task 4 cannot count until 1 and
// 2 are done, so IDs must rise along the chain.
bool TaskManager::lowerTaskUnfinished(int32_t taskID) const {
    return std::any_of(Tasks.begin(), Tasks.end(), [&](const TaskItem& t) { return t.ID < taskID && !t.isDone; });
}

// An empty name means that the task has no message to send, and an object that is not found is
// passed over silently.
void TaskManager::sendTo(const std::string& objectName, const std::string& message) {
    if (objectName.empty()) return;
    if (engine::SceneObject* target = world().find(objectName)) target->sendMessage(message);
}

// If the task has no marker or the marker is not found, the pointer keeps its previous target.
void TaskManager::pointAt(const TaskItem& task, bool log) {
    if (!task.ShowMarker || task.MarkerName.empty()) return;
    engine::SceneObject* marker = world().find(task.MarkerName);
    if (!marker) return;
    if (log) engine::Log::info(marker->name);
    if (TargetPointer* pointer = TargetPointer::Instance.get()) {
        pointer->setEnabled(true);
        pointer->PointedTarget = engine::Ref<engine::SceneObject>(*marker);
    }
}

}  // namespace Kestrelway
