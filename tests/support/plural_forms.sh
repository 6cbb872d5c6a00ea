#!/usr/bin/env bash
# Every counted sentence of the code ("%n voucher(s)") has its English forms in i18n/corvane-sync_en.ts, and
# no form keeps the "(s)": a sentence added without them would say "1 voucher(s)". Mend with
#   lupdate -pluralonly -locations none -extensions cpp,h,qml src/app src/tools -ts i18n/corvane-sync_en.ts
# and write both forms of each new message.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
lupdate=${LUPDATE:-/usr/lib/qt6/bin/lupdate}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$root/i18n/corvane-sync_en.ts" "$scratch/now.ts"
(cd "$root" && "$lupdate" -silent -pluralonly -locations none -extensions cpp,h,qml src/app src/tools \
    -source-language en -target-language en -ts "$scratch/now.ts" >/dev/null 2>&1)
python3 - "$root/i18n/corvane-sync_en.ts" "$scratch/now.ts" <<'PY'
import sys, xml.etree.ElementTree as ET
def numerus(path):
    found = {}
    for context in ET.parse(path).getroot().iter('context'):
        name = context.findtext('name')
        for message in context.iter('message'):
            if message.get('numerus') != 'yes':
                continue
            translation = message.find('translation')
            forms = [f.text or '' for f in translation.iter('numerusform')] if translation is not None else []
            obsolete = translation is not None and translation.get('type') in ('obsolete', 'vanished')
            if not obsolete:
                found[(name, message.findtext('source'))] = forms
    return found
committed, code = numerus(sys.argv[1]), numerus(sys.argv[2])
bad = []
for key, forms in code.items():
    if len(forms) != 2 or any(not f or '(s)' in f or '%n' not in f for f in forms):
        bad.append('%s: "%s" has no English forms' % key)
for key in committed:
    if key not in code:
        bad.append('%s: "%s" is no longer in the code' % key)
for line in bad:
    print(line)
print('%d counted sentences, %d without their forms' % (len(code), len(bad)))
sys.exit(1 if bad else 0)
PY
