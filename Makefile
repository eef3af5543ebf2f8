.PHONY: demo test test-asan
demo:
	scripts/demo
test:
	scripts/test
test-asan:
	scripts/test --asan
