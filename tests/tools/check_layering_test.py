#!/usr/bin/env python3
"""The layering check against small made-up trees: what it lets through and what not."""

import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools"))
import check_layering  # noqa: E402

TABLE = (
    "base\t\tplatform/base/status.h;platform/base/unique_fd.h\n"
    "interfaces\tbase\tplatform/file_system.h\n"
    "files\tinterfaces;base\tplatform/files/host.cc;platform/files/host.h\n"
    "terminal\tbase\tplatform/terminal/console.h\n"
    "platform\tfiles;terminal\tplatform/linux_platform.h\n"
    "program\tinterfaces;base\trun/run.cc;run/run.h\n"
)


class LayeringTest(unittest.TestCase):
    def problems(self, includes, extra_file=None):
        """Writes the tree with `includes` ({file: [header]}) and runs the check."""
        with tempfile.TemporaryDirectory() as root:
            table = Path(root) / "table.txt"
            table.write_text(TABLE)
            src = Path(root) / "src"
            files = [f for line in TABLE.splitlines() for f in line.split("\t")[2].split(";")]
            if extra_file:
                files.append(extra_file)
            for file in files:
                path = src / file
                path.parent.mkdir(parents=True, exist_ok=True)
                lines = [f'#include "{h}"' for h in includes.get(file, [])]
                path.write_text("\n".join(["#include <string>"] + lines) + "\n")
            return check_layering.problems(table, src)

    def test_allowed_includes_pass(self):
        self.assertEqual(
            [],
            self.problems({
                "platform/files/host.cc": ["platform/files/host.h", "platform/base/status.h",
                                           "platform/file_system.h"],
                "run/run.cc": ["run/run.h", "platform/file_system.h",
                               "platform/base/status.h"],
            }))

    def test_wrong_way_includes_are_named_with_file_and_line(self):
        cases = {
            "platform/files/host.cc": "platform/terminal/console.h",  # not used
            "platform/base/status.h": "platform/file_system.h",  # upward
            "run/run.h": "platform/files/host.h",  # the program past the interfaces
        }
        for file, header in cases.items():
            found = self.problems({file: [header]})
            self.assertEqual(1, len(found), (file, found))
            self.assertTrue(found[0].startswith(f"src/{file}:2: "), found)
            self.assertIn(header, found[0])

    def test_the_program_sees_only_interfaces_and_vocabulary(self):
        found = self.problems({"run/run.cc": ["platform/base/unique_fd.h"]})
        self.assertEqual(1, len(found), found)
        self.assertIn("only the platform's interfaces", found[0])

    def test_a_file_of_no_library_and_a_missing_header_are_named(self):
        found = self.problems({"run/run.cc": ["run/nosuch.h"]}, extra_file="run/stray.cc")
        self.assertEqual(2, len(found), found)
        self.assertIn("run/nosuch.h, which is no file of any library", found[0])
        self.assertIn("src/run/stray.cc: not a file of any library", found[1])


# The program's libraries as the build declares them, bottom first.
PROGRAM_TABLE = (
    "base\t\tplatform/base/status.h\n"
    "interfaces\tbase\tplatform/file_system.h\n"
    "context\tinterfaces;base\trun/context/run_context.h;run/context/console.h\n"
    "shell\tcontext;interfaces;base\tshell/run_shell.h;shell/merge_listing.cc\n"
    "listing\tcontext;shell;interfaces;base\tlisting/dir_line.h;listing/dir_line.cc\n"
    "import\tcontext;shell;listing;interfaces;base\timport/import_description.h\n"
    "run\tcontext;shell;listing;import;interfaces;base\trun/run_program.cc;run/main_loop.h\n"
)


class ProgramLayeringTest(unittest.TestCase):
    def problems(self, includes, table=PROGRAM_TABLE):
        with tempfile.TemporaryDirectory() as root:
            table_path = Path(root) / "table.txt"
            table_path.write_text(table)
            src = Path(root) / "src"
            for line in table.splitlines():
                for file in line.split("\t")[2].split(";"):
                    path = src / file
                    path.parent.mkdir(parents=True, exist_ok=True)
                    lines = [f'#include "{h}"' for h in includes.get(file, [])]
                    path.write_text("\n".join(["#include <string>"] + lines) + "\n")
            return check_layering.problems(table_path, src)

    def test_each_library_may_include_those_below_it(self):
        self.assertEqual([], self.problems({
            "run/run_program.cc": ["run/main_loop.h", "import/import_description.h",
                                   "listing/dir_line.h", "run/context/run_context.h"],
            "listing/dir_line.cc": ["shell/run_shell.h", "run/context/console.h"],
            "shell/merge_listing.cc": ["run/context/run_context.h", "platform/file_system.h"],
        }))

    def test_upward_includes_of_the_program_are_named_with_file_and_line(self):
        cases = [
            ("listing/dir_line.cc", "run/main_loop.h", "listing includes run/main_loop.h of run"),
            ("run/context/console.h", "import/import_description.h",
             "context includes import/import_description.h of import"),
            ("shell/merge_listing.cc", "listing/dir_line.h",
             "shell includes listing/dir_line.h of listing"),
        ]
        for file, header, message in cases:
            found = self.problems({file: [header]})
            self.assertEqual([f"src/{file}:2: {message}, which it does not use"], found)

    def test_libraries_that_use_one_another_in_a_circle_are_named(self):
        table = PROGRAM_TABLE.replace("shell\tcontext;", "shell\tcontext;import;")
        found = self.problems({}, table=table)
        self.assertIn("import -> shell -> import: the libraries use one another in a circle",
                      found)


if __name__ == "__main__":
    unittest.main()
