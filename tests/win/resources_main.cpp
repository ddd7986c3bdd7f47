// Carries the program's Windows resources for the resource check; it is never run.
int main() {
    return 0;
}
