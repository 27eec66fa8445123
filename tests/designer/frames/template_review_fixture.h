#pragma once

// The project of the reference review tests (kept out of the test file, whose class moc reads).

// Two TCP cards on template T (Boiler: temp, rpm); point A reads temp from tcp1, B reads A, C reads
// B, an alarm reads C; a label, a chart curve, a data table over every card and, inside a group, a
// button writing temp through T with point A as input, a table logging points and a label showing B.
inline const char *const kTemplateReviewProject = R"J({
  "frameTemplates": {
    "T": {"name": "Boiler", "parser": "hex", "parserConfig": {"header": "A1",
          "fields": [["temp", 0, 2, "uint16", "大端(BE)"], ["rpm", 2, 2, "uint16", "大端(BE)"]]}},
    "U": {"name": "Pump", "parser": "hex", "parserConfig": {"header": "B2", "fields": [["x", 0, 1, "uint8"]]}}
  },
  "logic": {
    "points": [
      {"name": "C", "expression": "T[\"B\"] + 1"},
      {"name": "A", "binding": {"parseMode": "键值匹配", "key": "temp", "sourceCardId": "tcp1"}},
      {"name": "B", "expression": "T[\"A\"] * 2"},
      {"name": "R", "binding": {"key": "rpm", "sourceCardId": "tcp1"}},
      {"name": "W", "binding": {"key": "temp", "sourceCardId": "@all"}}
    ],
    "alarms": [{"id": "hot", "condition": "T[\"C\"] > 5"}, {"id": "fast", "condition": "T[\"R\"] > 5"}]
  },
  "widgets": [
    {"id": "tcp1", "type": "TcpConfigCard", "properties": {"receiveFrameTemplateId": "T"}},
    {"id": "tcp2", "type": "TcpConfigCard", "properties": {"receiveFrameTemplateId": "T"}},
    {"id": "lbl", "type": "Label", "properties": {"text": "温度"},
     "binding": {"parseMode": "键值匹配", "key": "temp", "sourceCardId": "tcp1"}},
    {"id": "chart", "type": "RealtimeChart", "properties": {"_curve_0_name": " 炉温 ", "_curve_0_key": "temp",
     "_curve_0_sourceCardId": "tcp1", "_curve_1_key": "rpm", "_curve_1_sourceCardId": "tcp1"}},
    {"id": "table", "type": "DataTable", "properties": {"sourceCardId": "",
     "recordColumns": [{"field": "@time"}, {"field": "temp", "title": "温度"}, "junk"]}},
    {"id": "box", "type": "GroupBox", "properties": {}, "children": [
      {"id": "send", "type": "PushButton", "properties": {"commandMode": "HEX", "sendFrameTemplateId": "T",
       "sendUseTemplateFields": true, "sendFrameFieldBindings": [{"field": "temp", "inputId": "@point:A"}, {"field": "rpm"}]}},
      {"id": "log", "type": "DataTable", "properties": {"recordSource": "points", "recordTriggerPoint": "C",
       "recordColumns": [{"field": "B"}, {"field": "R"}, {"field": "B"}]}},
      {"id": "shown", "type": "Label", "properties": {}, "binding": {"parseMode": "工程数据点", "key": "B"}}
    ]}
  ]
})J";
