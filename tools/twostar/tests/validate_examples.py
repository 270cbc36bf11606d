"""Checks every example scenario (and every line of a .jsonl) against the schema."""
import json
import pathlib
import sys

import jsonschema

schema = json.loads(pathlib.Path(sys.argv[1]).read_text())
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)
failures = checked = 0
for path in sorted(pathlib.Path(sys.argv[2]).iterdir()):
    text = path.read_text()
    documents = [json.loads(line) for line in text.splitlines() if line.strip()] if path.suffix == ".jsonl" \
        else [json.loads(text)]
    for number, document in enumerate(documents, 1):
        checked += 1
        for error in validator.iter_errors(document):
            failures += 1
            print(f"{path.name}:{number}: {error.json_path}: {error.message}")
if checked == 0:
    sys.exit("no example scenarios found")
print(f"{checked} example scenarios checked, {failures} problems")
sys.exit(1 if failures else 0)
