/*
 * Exercises single input bindings, their JSON form, the ordered map that holds them by key, both
 * players' default tables and the wrapper with a getter and setter per control. Many tests loop
 * over a table of cases, with SCOPED_TRACE naming the row that failed. Expected bindings come from
 * make() and keyMap() and are compared whole, through the type's own equality. The JSON tests go
 * to text and back, so writer and reader have to agree on the defaults. Order is checked by
 * walking the map or dumping it, because map equality ignores it.
 */
#include "settings/InputBinding.h"

#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <unordered_set>

namespace wisp {
namespace {

using Json = nlohmann::ordered_json;

// Sets all six fields by hand, so an expected value does not depend on the defaults inside
// InputBinding.
InputBinding make(ControlType type, int32_t controlId, int32_t sdlKey, std::optional<std::string> name,
                  int32_t axisId, int32_t direction) {
    InputBinding map;
    map.type = type;
    map.controlId = controlId;
    map.sdlKey = sdlKey;
    map.name = std::move(name);
    map.axisId = axisId;
    map.direction = direction;
    return map;
}

// For a keyboard key, controlId and axisId stay at -1 and direction at 0. The JSON writer leaves
// those values out, so keyMap(273, "Up") is written with type, scancode and name alone.
InputBinding keyMap(int32_t sdlKey, std::optional<std::string> name) {
    return make(ControlType::KEY, -1, sdlKey, std::move(name), -1, 0);
}

// Pins the number and the spelling of each type, and that the name lookup is the exact reverse of
// controlTypeName().
TEST(ControlTypeTest, NamesAndOrdinals) {
    struct Case {
        ControlType type;
        int ordinal;
        std::string_view name;
    };
    for (const Case& c : {Case{ControlType::KEY, 0, "KEY"}, Case{ControlType::AXIS, 1, "AXIS"},
                          Case{ControlType::BUTTON, 2, "BUTTON"}, Case{ControlType::HAT, 3, "HAT"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(static_cast<int>(c.type), c.ordinal);
        EXPECT_EQ(controlTypeName(c.type), c.name);
        EXPECT_EQ(controlTypeFromName(c.name), c.type);
    }
    // The lookup is case-sensitive and answers an unknown name with an empty optional. It is
    // inputBindingFromJson() that turns the same spelling into an error, as the rejection test
    // below shows.
    EXPECT_EQ(controlTypeFromName("key"), std::nullopt);
    EXPECT_EQ(controlTypeFromName(""), std::nullopt);
}

// Compares the dumped text, which makes the field order part of the check. That works because
// ordered_json keeps insertion order, where plain nlohmann::json would sort the keys.
TEST(InputBindingJsonTest, WritesOnlyNonDefaultFieldsInFieldOrder) {
    struct Case {
        const char* label;
        InputBinding map;
        const char* json;
    };
    // The values left out are controlId -1, scancode 0, no name, axisId -1 and direction 0; the
    // type is written in each row. In the HAT row, controlId 0 and axisId 0 do appear because
    // their default is -1, while scancode 0 is dropped.
    const Case cases[] = {
        {"default up key", keyMap(273, "Up"), R"({"type":"KEY","scancode":273,"name":"Up"})"},
        {"nothing but the type", make(ControlType::BUTTON, -1, 0, std::nullopt, -1, 0),
         R"({"type":"BUTTON"})"},
        {"every field", make(ControlType::AXIS, 2, 5, "Joy 2 Axis 1 -", 1, -1),
         R"({"type":"AXIS","controlId":2,"scancode":5,"name":"Joy 2 Axis 1 -","axisId":1,"direction":-1})"},
        {"zero ids differ from the defaults", make(ControlType::HAT, 0, 0, std::nullopt, 0, 4),
         R"({"type":"HAT","controlId":0,"axisId":0,"direction":4})"},
        {"empty name is still a name", keyMap(97, ""), R"({"type":"KEY","scancode":97,"name":""})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Json json = inputBindingToJson(c.map);
        EXPECT_EQ(json.dump(), c.json);
        // Reading the short form back has to fill in what the writer dropped. If the two sides had
        // different defaults, the row with nothing but a type would come back changed.
        EXPECT_EQ(inputBindingFromJson(json), c.map);
        // The nlohmann hooks give the same form.
        Json viaHook = c.map;
        EXPECT_EQ(viaHook, json);
        EXPECT_EQ(viaHook.get<InputBinding>(), c.map);
    }
}

// An absent name and a null name both read as no name, unlike the empty string, which the writer
// test above keeps as a name. The order of the keys in the input makes no difference.
TEST(InputBindingJsonTest, ReadsAbsentKeysAsDefaultsAndNullNameAsAbsent) {
    struct Case {
        const char* json;
        InputBinding expected;
    };
    // The last row takes both ends of the int32_t range. The lower one is spelled -2147483647 - 1
    // because 2147483648 does not fit a 32-bit int, and the minus sign would be applied to it only
    // afterwards.
    const Case cases[] = {
        {R"({"type":"KEY","scancode":273})", keyMap(273, std::nullopt)},
        {R"({"type":"KEY","scancode":273,"name":null})", keyMap(273, std::nullopt)},
        {R"({"name":"Up","scancode":273,"type":"KEY"})", keyMap(273, "Up")},
        {R"({"type":"HAT","controlId":1,"axisId":0,"direction":8})",
         make(ControlType::HAT, 1, 0, std::nullopt, 0, 8)},
        {R"({"type":"AXIS","controlId":2147483647,"direction":-2147483648})",
         make(ControlType::AXIS, 2147483647, 0, std::nullopt, -1, -2147483647 - 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(inputBindingFromJson(Json::parse(c.json)), c.expected);
    }
}

// Looks for a fragment of each message, so the wording around it may change as long as the key or
// the value at fault is still named.
TEST(InputBindingJsonTest, RejectsMalformedBindingsWithAMessageNamingTheProblem) {
    struct Case {
        const char* json;
        const char* messagePart;
    };
    // The range rows lie just outside what fits: -2147483649 is one below the lowest int32_t, and
    // 4294967296 is 2 to the 32nd, which plain narrowing to 32 bits would turn into a
    // harmless-looking 0.
    const Case cases[] = {
        {R"({"scancode":273})", "has no \"type\""},
        {R"({"type":"key","scancode":273})", "Unknown input type \"key\""},
        {R"({"type":"MOUSE"})", "Unknown input type \"MOUSE\""},
        {R"({"type":1})", "\"type\""},
        {R"({"type":null})", "\"type\""},
        {R"({"type":"KEY","button":3})", "Unknown key \"button\""},
        {R"({"type":"KEY","scancode":"273"})", "\"scancode\""},
        {R"({"type":"KEY","scancode":27.5})", "\"scancode\""},
        {R"({"type":"KEY","scancode":4294967296})", "out of range"},
        {R"({"type":"AXIS","direction":-2147483649})", "out of range"},
        {R"({"type":"KEY","controlId":true})", "\"controlId\""},
        {R"({"type":"KEY","name":5})", "\"name\""},
        {R"(["KEY",273])", "must be an object"},
        {R"("KEY")", "must be an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // The exception is caught by hand because its text is needed. ADD_FAILURE marks the path
        // on which the call returned without throwing.
        try {
            inputBindingFromJson(Json::parse(c.json), "binding \"up\"");
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
        }
    }
}

// Each variant differs from base in one field. The name has two variants, another text and no text
// at all, which makes seven variants for six fields.
TEST(InputBindingTest, EqualityAndHashCoverAllSixFields) {
    const InputBinding base = make(ControlType::AXIS, 1, 2, "A", 3, 1);
    const InputBinding variants[] = {
        make(ControlType::BUTTON, 1, 2, "A", 3, 1),        make(ControlType::AXIS, 9, 2, "A", 3, 1),
        make(ControlType::AXIS, 1, 9, "A", 3, 1),          make(ControlType::AXIS, 1, 2, "B", 3, 1),
        make(ControlType::AXIS, 1, 2, std::nullopt, 3, 1), make(ControlType::AXIS, 1, 2, "A", 9, 1),
        make(ControlType::AXIS, 1, 2, "A", 3, -1),
    };
    std::unordered_set<InputBinding> set{base};
    for (const InputBinding& v : variants) {
        EXPECT_NE(v, base);
        set.insert(v);
    }
    // Expects eight entries, base and seven variants. The set drops whatever compares equal to an
    // entry it holds, so an ignored field would make the count fall short.
    EXPECT_EQ(set.size(), 1 + std::size(variants));

    // Same key with a different label is a different binding; same key and label is the same.
    EXPECT_NE(keyMap(13, "Return"), keyMap(13, "Enter"));
    EXPECT_EQ(keyMap(13, "Return"), keyMap(13, "Return"));
    // Equal bindings must hash alike, or an unordered_set could hold the same binding twice and
    // fail to find it.
    EXPECT_EQ(std::hash<InputBinding>{}(keyMap(13, "Return")),
              std::hash<InputBinding>{}(keyMap(13, "Return")));
}

TEST(BindingMapTest, KeepsInsertionOrderAndPlaceOnOverwrite) {
    BindingMap map;
    map.set("b", keyMap(1, "1"));
    map.set("a", keyMap(2, "2"));
    map.set("c", keyMap(3, "3"));
    // The second write to "a" changes its scancode from 2 to 4 but leaves it in second place. A
    // map that erased and added again would give b, c, a.
    map.set("a", keyMap(4, "4"));
    std::vector<std::string> keys;
    for (const auto& [key, value] : map) {
        keys.push_back(key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(map.get("a"), keyMap(4, "4"));
    EXPECT_EQ(bindingMapToJson(map).dump(),
              R"({"b":{"type":"KEY","scancode":1,"name":"1"},"a":{"type":"KEY","scancode":4,"name":"4"},)"
              R"("c":{"type":"KEY","scancode":3,"name":"3"}})");
    // Map equality ignores order, so this round trip proves the contents; the dump above proves
    // the order.
    EXPECT_EQ(bindingMapFromJson(bindingMapToJson(map)), map);
}

// get() reports a missing key with std::out_of_range and names it in the message, instead of
// adding an entry or returning a default.
TEST(BindingMapTest, MissingKeyThrowsNamingTheKey) {
    BindingMap map = getDefaultP1Config();
    EXPECT_FALSE(map.contains("jump"));
    try {
        map.get("jump");
        ADD_FAILURE() << "no error";
    } catch (const std::out_of_range& e) {
        EXPECT_NE(std::string(e.what()).find("jump"), std::string::npos);
    }
}

TEST(BindingMapTest, EqualityIgnoresOrderButNotContent) {
    BindingMap reversed;
    const BindingMap defaults = getDefaultP1Config();
    std::vector<BindingMap::Entry> entries(defaults.begin(), defaults.end());
    // Inserts the same seven entries backwards, from "esc" to "up".
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        reversed.set(it->first, it->second);
    }
    EXPECT_EQ(reversed, getDefaultP1Config());

    BindingMap changed = getDefaultP1Config();
    // The scancode stays 273 as in the default table; the new label alone makes the maps unequal.
    changed.set("up", keyMap(273, "Arrow Up"));
    EXPECT_NE(changed, getDefaultP1Config());

    BindingMap extra = getDefaultP1Config();
    extra.set("taunt", keyMap(116, "T"));
    // Compared both ways round, so that an equality which looks up just one side's keys in the
    // other would be caught whichever side it walks.
    EXPECT_NE(extra, getDefaultP1Config());
    EXPECT_NE(getDefaultP1Config(), extra);
}

TEST(BindingMapJsonTest, RejectsNonObjectsAndNamesTheFailingBinding) {
    EXPECT_THROW(bindingMapFromJson(Json::parse("[]")), std::exception);
    try {
        // "up" is valid without a scancode, which falls back to its default, so the reader has to
        // get as far as "down". The message must name that entry as well as the label passed for
        // the whole map.
        bindingMapFromJson(Json::parse(R"({"up":{"type":"KEY"},"down":{"scancode":1}})"), "\"p1Config\"");
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("\"down\""), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("p1Config"), std::string::npos) << e.what();
    }
}

// key is the control, such as "kick", while name is the label of the keyboard key bound to it,
// such as "Right Shift".
struct DefaultRow {
    std::string key;
    int32_t sdlKey;
    std::string name;
};

// The size check is fatal because the loop indexes rows while walking the map, and a longer map
// would read past the end. ASSERT_EQ leaves just this helper; the calling test goes on.
void expectDefaults(const BindingMap& map, const std::vector<DefaultRow>& rows) {
    ASSERT_EQ(map.size(), rows.size());
    size_t i = 0;
    for (const auto& [key, value] : map) {
        SCOPED_TRACE(rows[i].key);
        EXPECT_EQ(key, rows[i].key);
        EXPECT_EQ(value, keyMap(rows[i].sdlKey, rows[i].name));
        ++i;
    }
}

TEST(DefaultBindingsTest, TablesInOrder) {
    expectDefaults(getDefaultP1Config(), {{"up", 273, "Up"},
                                          {"down", 274, "Down"},
                                          {"left", 276, "Left"},
                                          {"right", 275, "Right"},
                                          {"punch", 13, "Return"},
                                          {"kick", 303, "Right Shift"},
                                          {"esc", 27, "Escape"}});
    expectDefaults(getDefaultP2Config(), {{"up", 119, "W"},
                                          {"down", 115, "S"},
                                          {"left", 97, "A"},
                                          {"right", 100, "D"},
                                          {"punch", 304, "Left Shift"},
                                          {"kick", 306, "Left Ctrl"},
                                          {"esc", 27, "Escape"}});
}

// Changes one map directly and through ControlMapping, then asks for new tables. If the calls
// shared one map, "up" would come back as "x" and "kick" as "y".
TEST(DefaultBindingsTest, EachCallReturnsAFreshMap) {
    BindingMap first = getDefaultP2Config();
    first.set("up", keyMap(1, "x"));
    ControlMapping(first).setKick(keyMap(2, "y"));
    EXPECT_EQ(getDefaultP2Config().get("up"), keyMap(119, "W"));
    EXPECT_EQ(getDefaultP2Config().get("kick"), keyMap(306, "Left Ctrl"));
}

// Pointers to member functions let one loop body check all seven controls, so a setter wired to
// another control's key shows up under its own trace.
TEST(ControlMappingTest, PropertiesReadAndWriteTheirOwnKeyInTheWrappedMap) {
    using Getter = InputBinding (ControlMapping::*)() const;
    using Setter = void (ControlMapping::*)(InputBinding);
    struct Case {
        std::string key;
        Getter get;
        Setter set;
    };
    const Case cases[] = {
        {"up", &ControlMapping::up, &ControlMapping::setUp},
        {"down", &ControlMapping::down, &ControlMapping::setDown},
        {"left", &ControlMapping::left, &ControlMapping::setLeft},
        {"right", &ControlMapping::right, &ControlMapping::setRight},
        {"punch", &ControlMapping::punch, &ControlMapping::setPunch},
        {"kick", &ControlMapping::kick, &ControlMapping::setKick},
        {"esc", &ControlMapping::esc, &ControlMapping::setEsc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        BindingMap map = getDefaultP1Config();
        // An eighth entry that ControlMapping has no property for, to show that a setter neither
        // drops nor moves entries it does not know.
        map.set("taunt", keyMap(116, "T"));
        // Both wrappers sit on the same map. What the writer sets must be visible to the reader,
        // which works only if they refer to the map and do not copy it.
        ControlMapping writer(map);
        ControlMapping reader(map);
        EXPECT_EQ((reader.*c.get)(), getDefaultP1Config().get(c.key));

        const InputBinding pad = make(ControlType::BUTTON, 0, 0, "Joy 0 Button 3", 3, 1);
        (writer.*c.set)(pad);
        EXPECT_EQ(map.get(c.key), pad);
        EXPECT_EQ((reader.*c.get)(), pad);
        EXPECT_EQ(reader.get(c.key), pad);
        // Nothing else moved or changed; the extra key stays last.
        EXPECT_EQ(map.size(), 8u);
        // The first seven places must follow ControlMapping::keys one for one. The control just
        // written is left out of the value comparison, since it now holds pad.
        size_t i = 0;
        for (const auto& [key, value] : map) {
            if (i < ControlMapping::keys.size()) {
                EXPECT_EQ(key, ControlMapping::keys[i]);
                if (key != c.key) {
                    EXPECT_EQ(value, getDefaultP1Config().get(key));
                }
            } else {
                EXPECT_EQ(key, "taunt");
            }
            ++i;
        }
    }
}

// Reading a control that the map lacks throws, but setting it adds the entry, so the map grows
// from one entry to two.
TEST(ControlMappingTest, MissingKeyIsAnErrorNotADefault) {
    BindingMap map;
    map.set("up", keyMap(273, "Up"));
    ControlMapping mapping(map);
    EXPECT_EQ(mapping.up(), keyMap(273, "Up"));
    EXPECT_THROW(mapping.down(), std::out_of_range);
    mapping.setDown(keyMap(274, "Down"));
    EXPECT_EQ(map.size(), 2u);
}

} // namespace
} // namespace wisp
