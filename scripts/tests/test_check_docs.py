#!/usr/bin/env python3
"""scripts/check_docs.py on a small tree of pages: the links it must pass and
the ones it must report."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'check_docs.py')

README = """# Title
See [the guide](docs/guide.md), [its tools](docs/guide.md#the-geotool-and-mini-displays),
[set-up](#set-up-two-commands), ![a picture](docs/images/shot.png), [the web](https://example.org/x)
and [mail](mailto:someone@example.org).

## Set-up: two commands
`[in code](docs/missing.md)`

```sh
[in a block](docs/missing.md)
```
"""

GUIDE = """# Guide
## The GeoTool and `mini` displays
Back to [the README](../README.md#title). Gone: [old page](folders.md), [no section](../README.md#status),
[outside](../../elsewhere.md) and [missing picture](images/none.png).
"""


class CheckDocsTest(unittest.TestCase):
    def test_reports_each_broken_link_once_and_passes_the_rest(self):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, 'docs', 'images'))
            for name, text in (('README.md', README), ('docs/guide.md', GUIDE), ('docs/images/shot.png', 'png')):
                with open(os.path.join(root, name), 'w', encoding='utf-8') as page:
                    page.write(text)
            run = subprocess.run([sys.executable, CHECKER, '--root', root], capture_output=True, text=True)
        self.assertEqual(run.returncode, 1, run.stdout + run.stderr)
        self.assertEqual(run.stdout.splitlines(), [
            'docs/guide.md:3: folders.md: no such file',
            'docs/guide.md:3: ../README.md#status: no heading "#status" in README.md',
            'docs/guide.md:4: ../../elsewhere.md: points outside the source tree',
            'docs/guide.md:4: images/none.png: no such file',
        ])


if __name__ == '__main__':
    unittest.main()
