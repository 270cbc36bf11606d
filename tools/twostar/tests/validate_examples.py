"""Checks every example against its schema: each scenario (and every line of a
.jsonl) against the scenario schema, each file of many scenarios, one with a
"scenarios" array, against the schema of those."""
import json
import pathlib
import sys

import jsonschema

scenario_path, multi_path = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
validators = {}
for kind, path in (("scenario", scenario_path), ("multi", multi_path)):
    schema = json.loads(path.read_text())
    jsonschema.Draft202012Validator.check_schema(schema)
    # The multi schema refers to the scenario schema beside it by relative name.
    resolver = jsonschema.RefResolver(base_uri=path.resolve().as_uri(), referrer=schema)
    validators[kind] = jsonschema.Draft202012Validator(schema, resolver=resolver)
failures = checked = 0
seen = set()
for path in sorted(pathlib.Path(sys.argv[3]).iterdir()):
    text = path.read_text()
    documents = [json.loads(line) for line in text.splitlines() if line.strip()] if path.suffix == ".jsonl" \
        else [json.loads(text)]
    for number, document in enumerate(documents, 1):
        kind = "multi" if "scenarios" in document else "scenario"
        seen.add(kind)
        checked += 1
        for error in validators[kind].iter_errors(document):
            failures += 1
            print(f"{path.name}:{number}: {error.json_path}: {error.message}")
if seen != set(validators):
    sys.exit("the examples must include both kinds of file, found only %s" % sorted(seen))
print(f"{checked} example files checked, {failures} problems")
sys.exit(1 if failures else 0)
