#pragma once
// The chain of paid tasks that leads a new player through town life. Each task asks for one
// objective a number of times; the world reports objective names as things happen, the list
// counts them (strictly in task order), pays the reward through the wallet and assigns the next
// task a few seconds later. Progress is kept in the stored settings.

#include "engine/core/json.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/world.h"
#include "engine/ui/graphic.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Text;
}

namespace Kestrelway {

// One task's definition, loaded from a data asset under "Tasks/". The three run-time fields
// (isDone, isAssigned, Amount) live only in memory.
struct TaskItem {
    std::string Starting_Object;
    std::string Starting_Event_Name;
    int32_t ID = 0;
    std::string Title;
    std::string Description;
    engine::Sprite Icon;
    std::string IconName;  // the asset names its icon; the scene paints it
    bool isDone = false;
    bool isAssigned = false;
    int32_t CoinAmount = 0;
    bool ShowMarker = false;
    std::string MarkerName;
    int32_t Amount = 1;
    int32_t TotalAmount = 1;
    std::string ObjectiveName;
    std::string End_Object;
    std::string End_Event_Name;
    int32_t NextTaskIDToAssign = 0;
};

// Stored keys of a task: the ID is written straight after the prefix.
std::string TaskDoneKey(int32_t id);      // "Task" + ID
std::string TaskAmountKey(int32_t id);    // "Task_Amount" + ID
std::string TaskAssignedKey(int32_t id);  // "TaskAssigned" + ID

// The folder of the task assets and the names of the chain, in order.
inline constexpr std::string_view kTaskFolder = "Tasks/";

// Reads one task asset. Null result with `problem` set when the file is not a usable task.
std::optional<TaskItem> ParseTaskItem(const engine::Json& json, std::string& problem);
// Loads "Tasks/<name>" for every name; a missing or malformed one is logged by name and skipped.
std::vector<TaskItem> LoadTaskItems(engine::World& world, const std::vector<std::string>& names);
// Every task asset the registry holds, in key order.
std::vector<TaskItem> LoadAllTaskItems(engine::World& world);

// One entry of the task panel.
class TaskItemUI : public engine::Component {
public:
    engine::Ref<engine::Text> Description;
    engine::Ref<engine::Text> Counter_Text;
    engine::Ref<engine::UiImage> Image;
    engine::Ref<engine::UiImage> Counter_Image;
    int32_t ID = 0;
};

class TaskManager : public engine::Component {
public:
    static inline engine::Ref<TaskManager> Instance;

    void awake() override;
    void start() override;

    void AssignTask(int32_t taskID);
    engine::Routine WaitAndAssign(int32_t taskID);
    // An objective happened once; counts for the assigned task that asks for it.
    void CheckTask(const std::string& objectiveName);
    // The objective was undone (placed equipment taken back); counts the task up again.
    void ReverseCheckTask(const std::string& objectiveName);
    void DoneTask(int32_t taskID);
    void UnDoneTask(int32_t taskID);
    engine::Routine TaskDone(int32_t taskID);
    void RemoveTarget();

    TaskItem* FindTask(int32_t taskID);
    TaskItemUI* FindEntry(int32_t taskID) const;

    std::vector<TaskItem> Tasks;
    std::vector<engine::Ref<TaskItemUI>> TaskUIs;
    engine::ObjectTemplate TaskTemplate;
    engine::Ref<engine::SceneObject> Panel_Task;
    engine::Sprite Sprite_Tick;
    bool AssignTheTaskOnStart = true;
    bool ResetOnStart = true;

    // Seconds before a task's entry appears, and the two pauses after completion.
    static constexpr float kAssignDelay = 3.0f;
    static constexpr float kTickedDelay = 2.0f;
    static constexpr float kAfterPayDelay = 1.0f;

private:
    void makeEntry(const TaskItem& task);
    void setCounters(int32_t taskID, int32_t amount);
    bool lowerTaskUnfinished(int32_t taskID) const;
    void sendTo(const std::string& objectName, const std::string& message);
    void pointAt(const TaskItem& task, bool log);
};

}  // namespace Kestrelway
